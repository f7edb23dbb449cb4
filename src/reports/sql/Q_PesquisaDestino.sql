SELECT 0 AS SEL, d.sigla AS "Destino", d.descricao AS "Descrição", d.ativo
  FROM korva_pec.destino_abate d
 WHERE d.tipo_destino = 'P'
   AND NOT EXISTS (SELECT 1 FROM korva.clausula_in c WHERE c.chave = 3 AND TRIM(c.caracter) = d.sigla)
 ORDER BY NVL(d.prioridade, 999)
