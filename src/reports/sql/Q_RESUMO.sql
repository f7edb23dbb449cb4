SELECT X.DESTINO,
       NVL(SUM(CASE WHEN X.SITUACAO = 'Conforme' THEN 1 ELSE 0 END), 0) AS RESUMO_CONFORME,
       NVL(SUM(CASE WHEN X.SITUACAO = 'Não Conforme' THEN 1 ELSE 0 END), 0) AS RESUMO_NAO_CONFORME,
       COUNT(*) AS RESUMO_TOTAL
  FROM (
                -- Band "A" (companies that classify by half-carcass) or "AB"
                SELECT DISTINCT
                       R.ID_LOTE_ABATE,
                       R.SEQUENCIA_ABATE,
                       R.ID_REGISTRO_ABATE,
                       CASE WHEN NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 THEN 'A' ELSE 'AB' END AS BANDA,
                       DA.DESCRICAO AS DESTINO,
                       CASE WHEN R.PROCEDENCIA_CURRAL = R.PROCEDENCIA_CLASSFINAL
                            THEN 'Conforme' ELSE 'Não Conforme'
                       END AS SITUACAO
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
                       R.ID_LOTE_ABATE,
                       R.SEQUENCIA_ABATE,
                       R.ID_REGISTRO_ABATE,
                       'B' AS BANDA,
                       DA.DESCRICAO AS DESTINO,
                       CASE WHEN R.PROCEDENCIA_CURRAL = NVL(R.PROCEDENCIA_CLASSFINAL_B, R.PROCEDENCIA_CLASSFINAL)
                            THEN 'Conforme' ELSE 'Não Conforme'
                       END AS SITUACAO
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
       ) X
 WHERE (:SITUACAO = 0 AND X.SITUACAO = 'Conforme')
    OR (:SITUACAO = 1 AND X.SITUACAO <> 'Conforme')
    OR :SITUACAO = 2
 GROUP BY X.DESTINO
 ORDER BY X.DESTINO
