SELECT /*PRG#8423*/
       C.*,
       TRIM(USER) AS USUARIO,
       CASE WHEN :ID_LOTE_ABATE = 0 THEN '<Todos>' ELSE TO_CHAR(C.NUMERO_LOTE) END AS P_LOTE,
       H.P_HABILITACAO
  FROM (SELECT S.*,
               CASE :SITUACAO WHEN 0 THEN 'Conforme'
                              WHEN 1 THEN 'Não Conforme'
                              ELSE '<Todas>'
               END AS SITUACAO_FILTRO
          FROM (SELECT B.*,
                       CASE WHEN B.PROCEDENCIA_CURRAL = B.PROCEDENCIA_CLASSFINAL
                            THEN 'Conforme' ELSE 'Não Conforme'
                       END AS SITUACAO
                  FROM (
                        -- Band "A" (companies that classify by half-carcass) or "AB"
                        SELECT DISTINCT
                               CASE WHEN NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 THEN 'A' ELSE 'AB' END AS BANDA,
                               SUBSTR(KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE(R.ID_LOTE_ABATE), 1, 200) AS PROPRIEDADE_RURAL,
                               SUBSTR(KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(R.ID_LOTE_ABATE), 1, 200) AS PECUARISTA,
                               SUBSTR(KORVA_PEC.PKG_HISTORICO_ANOMALIA.ANOMALIAS_ABATE_ATE_PONTO(
                                          R.ID_REGISTRO_ABATE, 'FIN', 0,
                                          CASE WHEN NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 THEN 'A' ELSE 'AB' END),
                                      1, 40) AS ANOMALIAS,
                               R.ID_LOTE_ABATE,
                               R.SEQUENCIA_ABATE AS SEQUENCIA_COLUNA,
                               R.SEQUENCIA_ABATE,
                               L.SEQUENCIA,
                               L.NUMERO_LOTE,
                               CASE WHEN EXISTS (SELECT 1
                                                   FROM KORVA_PEC.HISTORICO_ANOMALIA H
                                                   JOIN KORVA_PEC.DESTINO_ABATE_MOTIVO DM
                                                     ON DM.MOTIVO_DESCLASSIFICACAO = H.MOTIVO_DESCLASSIFICACAO
                                                  WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
                                                    AND H.MOTIVO_DESCLASSIFICACAO = 'I#D.I.A.'
                                                    AND H.BANDA = CASE WHEN NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 THEN 'A' ELSE 'AB' END
                                                    AND DM.ID_DESTINO_ABATE = DA.ID_DESTINO_ABATE
                                                    AND DM.DESCLASSIFICA = 1)
                                    THEN 'Não Conforme' ELSE 'Conforme'
                               END AS SITUACAO_IDADE,
                               CASE WHEN EXISTS (SELECT 1
                                                   FROM KORVA_PEC.HISTORICO_ANOMALIA H
                                                   JOIN KORVA_PEC.DESTINO_ABATE_MOTIVO DM
                                                     ON DM.MOTIVO_DESCLASSIFICACAO = H.MOTIVO_DESCLASSIFICACAO
                                                  WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
                                                    AND H.MOTIVO_DESCLASSIFICACAO = 'S#D.I.A.'
                                                    AND H.BANDA = CASE WHEN NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 THEN 'A' ELSE 'AB' END
                                                    AND DM.ID_DESTINO_ABATE = DA.ID_DESTINO_ABATE
                                                    AND DM.DESCLASSIFICA = 1)
                                    THEN 'Não Conforme' ELSE 'Conforme'
                               END AS SITUACAO_SEXO,
                               R.NUMERO_BRINCO AS BRINCO,
                               CASE WHEN R.ID_DIA IS NULL THEN 'S/DIA' ELSE LTRIM(D.NUMERO_DIA, '0') END AS DIA,
                               LI.DESCRICAO AS DESCRICAO_LINHA_PRODUCAO,
                               :DATA_ABATE AS P_DATA_ABATE,
                               DA.SIGLA,
                               'Serviço de Inspeção Federal - '
                                 || CASE WHEN LI.SIF IS NOT NULL AND LI.LOCAL_PRODUCAO IS NOT NULL
                                         THEN LI.SIF || ' - ' || LI.LOCAL_PRODUCAO
                                         ELSE E.SIF || ' - ' || NVL(LI.LOCAL_PRODUCAO, E.CIDADE || '-' || E.UF)
                                    END AS SIF,
                               R.ID_REGISTRO_ABATE,
                               R.PROCEDENCIA_CURRAL,
                               R.PROCEDENCIA_CLASSFINAL
                          FROM KORVA_PEC.REGISTRO_ABATE R
                          JOIN KORVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
                          JOIN KORVA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
                          JOIN KORVA_PCP.LINHA_PRODUCAO LI ON LI.ID_LINHA_PRODUCAO = O.ID_LINHA_PRODUCAO
                          JOIN KORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = O.CODIGO_EMPRESA
                          LEFT JOIN KORVA_PEC.PARAMETROS PR ON PR.CODIGO_EMPRESA = E.CODIGO_EMPRESA
                          JOIN KORVA_PEC.RECEBIMENTO_GADO RG ON RG.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
                          LEFT JOIN KORVA_PEC.DIA D ON D.ID_DIA = R.ID_DIA
                          JOIN KORVA_PEC.DESTINO_ABATE DA
                            ON DA.ID_DESTINO_ABATE = NVL(R.PROCEDENCIA_CLASSFINAL, L.ID_DESTINO_ABATE)
                         WHERE R.DATA_ABATE = :DATA_ABATE
                           AND LI.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
                           AND (:ID_LOTE_ABATE = 0 OR L.ID_LOTE_ABATE = :ID_LOTE_ABATE)
                           AND (:FILTRAR_DESTINO = 0
                                OR DA.SIGLA IN (SELECT TRIM(K.CARACTER)
                                                  FROM KORVA.CLAUSULA_IN K
                                                 WHERE K.CHAVE = 3))
                        UNION ALL
                        -- Band "B", only for companies that classify by half-carcass
                        SELECT DISTINCT
                               'B' AS BANDA,
                               SUBSTR(KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE(R.ID_LOTE_ABATE), 1, 200) AS PROPRIEDADE_RURAL,
                               SUBSTR(KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(R.ID_LOTE_ABATE), 1, 200) AS PECUARISTA,
                               SUBSTR(KORVA_PEC.PKG_HISTORICO_ANOMALIA.ANOMALIAS_ABATE_ATE_PONTO(
                                          R.ID_REGISTRO_ABATE, 'FIN', 0, 'B'),
                                      1, 40) AS ANOMALIAS,
                               R.ID_LOTE_ABATE,
                               R.SEQUENCIA_ABATE AS SEQUENCIA_COLUNA,
                               R.SEQUENCIA_ABATE,
                               L.SEQUENCIA,
                               L.NUMERO_LOTE,
                               CASE WHEN EXISTS (SELECT 1
                                                   FROM KORVA_PEC.HISTORICO_ANOMALIA H
                                                   JOIN KORVA_PEC.DESTINO_ABATE_MOTIVO DM
                                                     ON DM.MOTIVO_DESCLASSIFICACAO = H.MOTIVO_DESCLASSIFICACAO
                                                  WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
                                                    AND H.MOTIVO_DESCLASSIFICACAO = 'I#D.I.A.'
                                                    AND H.BANDA = 'B'
                                                    AND DM.ID_DESTINO_ABATE = DA.ID_DESTINO_ABATE
                                                    AND DM.DESCLASSIFICA = 1)
                                    THEN 'Não Conforme' ELSE 'Conforme'
                               END AS SITUACAO_IDADE,
                               CASE WHEN EXISTS (SELECT 1
                                                   FROM KORVA_PEC.HISTORICO_ANOMALIA H
                                                   JOIN KORVA_PEC.DESTINO_ABATE_MOTIVO DM
                                                     ON DM.MOTIVO_DESCLASSIFICACAO = H.MOTIVO_DESCLASSIFICACAO
                                                  WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
                                                    AND H.MOTIVO_DESCLASSIFICACAO = 'S#D.I.A.'
                                                    AND H.BANDA = 'B'
                                                    AND DM.ID_DESTINO_ABATE = DA.ID_DESTINO_ABATE
                                                    AND DM.DESCLASSIFICA = 1)
                                    THEN 'Não Conforme' ELSE 'Conforme'
                               END AS SITUACAO_SEXO,
                               R.NUMERO_BRINCO AS BRINCO,
                               CASE WHEN R.ID_DIA IS NULL THEN 'S/DIA' ELSE LTRIM(D.NUMERO_DIA, '0') END AS DIA,
                               LI.DESCRICAO AS DESCRICAO_LINHA_PRODUCAO,
                               :data_abate AS P_DATA_ABATE,
                               DA.SIGLA,
                               'Serviço de Inspeção Federal - '
                                 || CASE WHEN LI.SIF IS NOT NULL AND LI.LOCAL_PRODUCAO IS NOT NULL
                                         THEN LI.SIF || ' - ' || LI.LOCAL_PRODUCAO
                                         ELSE E.SIF || ' - ' || NVL(LI.LOCAL_PRODUCAO, E.CIDADE || '-' || E.UF)
                                    END AS SIF,
                               R.ID_REGISTRO_ABATE,
                               R.PROCEDENCIA_CURRAL,
                               NVL(R.PROCEDENCIA_CLASSFINAL_B, R.PROCEDENCIA_CLASSFINAL) AS PROCEDENCIA_CLASSFINAL
                          FROM KORVA_PEC.REGISTRO_ABATE R
                          JOIN KORVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
                          JOIN KORVA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
                          JOIN KORVA_PCP.LINHA_PRODUCAO LI ON LI.ID_LINHA_PRODUCAO = O.ID_LINHA_PRODUCAO
                          JOIN KORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = O.CODIGO_EMPRESA
                          LEFT JOIN KORVA_PEC.PARAMETROS PR ON PR.CODIGO_EMPRESA = E.CODIGO_EMPRESA
                          JOIN KORVA_PEC.RECEBIMENTO_GADO RG ON RG.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
                          LEFT JOIN KORVA_PEC.DIA D ON D.ID_DIA = R.ID_DIA
                          JOIN KORVA_PEC.DESTINO_ABATE DA
                            ON DA.ID_DESTINO_ABATE = NVL(R.PROCEDENCIA_CLASSFINAL_B,
                                                         NVL(R.PROCEDENCIA_CLASSFINAL, L.ID_DESTINO_ABATE))
                         WHERE R.DATA_ABATE = :data_abate
                           AND LI.ID_LINHA_PRODUCAO = :id_linha_producao
                           AND NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1
                           AND (:ID_LOTE_ABATE = 0 OR L.ID_LOTE_ABATE = :ID_LOTE_ABATE)
                           AND (:FILTRAR_DESTINO = 0
                                OR DA.SIGLA IN (SELECT TRIM(K.CARACTER)
                                                  FROM KORVA.CLAUSULA_IN K
                                                 WHERE K.CHAVE = 3))
                       ) B
/*AND*/
               ) S
       ) C
 CROSS JOIN (SELECT CASE WHEN :FILTRAR_DESTINO = 0 THEN '<Todas>'
                         WHEN K.QTDE > 1 THEN K.CODIGOS
                         ELSE (SELECT MAX(DH.DESCRICAO)
                                 FROM KORVA_PEC.DESTINO_ABATE DH
                                WHERE DH.SIGLA = K.CODIGO)
                    END AS P_HABILITACAO
               FROM (SELECT COUNT(*) AS QTDE,
                            MAX(TRIM(CARACTER)) AS CODIGO,
                            SUBSTR(LISTAGG(CARACTER, ',') WITHIN GROUP (ORDER BY CARACTER), 1, 100) AS CODIGOS
                       FROM KORVA.CLAUSULA_IN
                      WHERE CHAVE = 3) K) H
 ORDER BY C.SEQUENCIA, C.SEQUENCIA_ABATE, C.BANDA
