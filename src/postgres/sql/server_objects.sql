-- Server objects beside the tables: the role gate, Oracle's built-ins with Oracle's NULL
-- rules, and the package routines computed from the tables. Run by the administrator
-- after the tables exist; every statement can run again.
CREATE SCHEMA IF NOT EXISTS korva_seg;
CREATE SCHEMA IF NOT EXISTS korva_ora;
REVOKE ALL ON SCHEMA korva_seg FROM PUBLIC;

-- Role passwords (pgcrypto's bcrypt), and a random token per backend that gave the right one.
-- Users can read neither table: a token is known only to the backend it was set in.
CREATE TABLE IF NOT EXISTS korva_seg.papel (
  nome_papel varchar(30) NOT NULL PRIMARY KEY,
  senha_hash varchar(200) NOT NULL);
CREATE TABLE IF NOT EXISTS korva_seg.sessao_habilitada (
  token text NOT NULL PRIMARY KEY,
  pid integer NOT NULL,
  usuario name NOT NULL,
  nome_papel varchar(30) NOT NULL);
REVOKE ALL ON korva_seg.papel, korva_seg.sessao_habilitada FROM PUBLIC;

-- True when this backend enabled KORVA_USER with its password, or is the administrator who
-- owns these objects (and reads the tables anyway).
-- PL/pgSQL keeps its plan for the session; a SQL function would be planned again in every
-- statement that names one of the views.
CREATE OR REPLACE FUNCTION korva_seg.papel_habilitado() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN session_user = current_user
      OR EXISTS (SELECT 1 FROM korva_seg.sessao_habilitada s
                  WHERE s.token = current_setting('korva.papel', true)
                    AND s.pid = pg_backend_pid()
                    AND s.usuario = session_user
                    AND s.nome_papel = 'KORVA_USER');
END $$;

-- SET ROLE <papel> IDENTIFIED BY <senha>: checks the grant and the password, then records a
-- new token for this backend. Errors carry Oracle's codes.
CREATE OR REPLACE FUNCTION korva_seg.habilitar_papel(papel text, senha text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  hash text;
  novo text := encode(public.gen_random_bytes(24), 'hex');
BEGIN
  SELECT p.senha_hash INTO hash FROM korva_seg.papel p WHERE p.nome_papel = papel;
  IF hash IS NULL OR NOT pg_has_role(session_user, papel, 'MEMBER') THEN
    RAISE EXCEPTION 'ORA-01924: role ''%'' not granted or does not exist', papel
      USING ERRCODE = '42501';
  END IF;
  IF senha IS NULL OR public.crypt(senha, hash) <> hash THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', papel
      USING ERRCODE = '28P01';
  END IF;
  -- Rows of this process id and of backends that are gone are cleared on the way.
  DELETE FROM korva_seg.sessao_habilitada s
   WHERE s.pid = pg_backend_pid()
      OR NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = s.pid);
  INSERT INTO korva_seg.sessao_habilitada (token, pid, usuario, nome_papel)
  VALUES (novo, pg_backend_pid(), session_user, papel);
  PERFORM set_config('korva.papel', novo, false);
END $$;
REVOKE ALL ON FUNCTION korva_seg.papel_habilitado(), korva_seg.habilitar_papel(text, text)
  FROM PUBLIC;

CREATE OR REPLACE FUNCTION korva_ora.exigir_papel() RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF NOT korva_seg.papel_habilitado() THEN
    RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
  END IF;
END $$;

-- Oracle's built-ins where PostgreSQL differs: a zero-length text result is NULL.
CREATE OR REPLACE FUNCTION korva_ora.trim(s text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(btrim(s), '') $$;
CREATE OR REPLACE FUNCTION korva_ora.ltrim(s text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(pg_catalog.ltrim(s), '') $$;
CREATE OR REPLACE FUNCTION korva_ora.ltrim(s text, c text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(pg_catalog.ltrim(s, c), '') $$;
CREATE OR REPLACE FUNCTION korva_ora.rtrim(s text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(pg_catalog.rtrim(s), '') $$;
CREATE OR REPLACE FUNCTION korva_ora.rtrim(s text, c text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(pg_catalog.rtrim(s, c), '') $$;
CREATE OR REPLACE FUNCTION korva_ora.substr(s text, p numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(oracle.substr(s, p::integer), '') $$;
CREATE OR REPLACE FUNCTION korva_ora.substr(s text, p numeric, n numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN n < 1 THEN NULL ELSE nullif(oracle.substr(s, p::integer, n::integer), '') END
$$;
CREATE OR REPLACE FUNCTION korva_ora.replace(s text, a text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN a IS NULL THEN s ELSE nullif(pg_catalog.replace(s, a, ''), '') END
$$;
CREATE OR REPLACE FUNCTION korva_ora.replace(s text, a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN a IS NULL THEN s
              ELSE nullif(pg_catalog.replace(s, a, coalesce(b, '')), '') END
$$;
-- Oracle's default text of a number: no trailing zeros, no zero before the point (.5).
CREATE OR REPLACE FUNCTION korva_ora.to_char(v numeric) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT pg_catalog.replace(
           regexp_replace(trim_scale(v)::text, '^(-?)0\.', '\1.'),
           '.', coalesce(nullif(left(current_setting('korva.nls', true), 1), ''), '.'))
$$;
CREATE OR REPLACE FUNCTION korva_ora.to_char(v text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(v, '') $$;
CREATE OR REPLACE FUNCTION korva_ora.to_char(v timestamp, f text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT nullif(pg_catalog.to_char(v, f), '') $$;
CREATE OR REPLACE FUNCTION korva_ora.to_char(v timestamp) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT pg_catalog.to_char(v, 'DD/MM/YYYY') $$;
-- A number format: D and G are the session's decimal and group separators.
CREATE OR REPLACE FUNCTION korva_ora.to_char(v numeric, f text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT translate(pg_catalog.to_char(v, translate(f, 'DG', '.,')), '.,',
                   coalesce(nullif(current_setting('korva.nls', true), ''), '.,'))
$$;
CREATE OR REPLACE FUNCTION korva_ora.to_number(v text) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT nullif(btrim(v), '')::numeric $$;
CREATE OR REPLACE FUNCTION korva_ora.to_number(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION korva_ora.trunc(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(v) $$;
CREATE OR REPLACE FUNCTION korva_ora.trunc(v numeric, d numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(v, d::integer) $$;
CREATE OR REPLACE FUNCTION korva_ora.trunc(v timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$ SELECT date_trunc('day', v) $$;
-- Oracle's USER: the logon, not the enabled role.
CREATE OR REPLACE FUNCTION korva_ora.logon_user() RETURNS text
LANGUAGE sql STABLE AS $$ SELECT session_user::text $$;

-- Package routines. Each needs the role; the company lives in the session's setting.
CREATE OR REPLACE FUNCTION korva.pkg_korva__set_empresa(empresa numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM korva_ora.exigir_papel();
  PERFORM set_config('korva.empresa', coalesce(empresa::text, ''), false);
END $$;
CREATE OR REPLACE FUNCTION korva.pkg_korva__get_empresa() RETURNS numeric
LANGUAGE plpgsql STABLE AS $$
BEGIN
  PERFORM korva_ora.exigir_papel();
  RETURN nullif(current_setting('korva.empresa', true), '')::numeric;
END $$;
CREATE OR REPLACE FUNCTION korva.set_nls_parameters() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM korva_ora.exigir_papel();
  PERFORM set_config('korva.nls', ',.', false);
END $$;
CREATE OR REPLACE FUNCTION korva.permissao_empresa(empresa numeric) RETURNS integer
LANGUAGE plpgsql STABLE AS $$
BEGIN
  PERFORM korva_ora.exigir_papel();
  RETURN CASE WHEN EXISTS (SELECT 1 FROM korva_fis.usuario_empresa u
                            WHERE u.nome_usuario = session_user::text
                              AND u.codigo_empresa = empresa) THEN 1 ELSE 0 END;
END $$;
CREATE OR REPLACE FUNCTION korva_pec.pkg_lote_abate__nome_pecuarista_lote(lote numeric)
RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  nome text;
BEGIN
  SELECT p.nome INTO nome
    FROM korva_pec.lote_abate l
    JOIN korva_pec.propriedade_rural pr ON pr.id_propriedade_rural = l.id_propriedade_rural
    JOIN korva_pec.pecuarista p ON p.id_pecuarista = pr.id_pecuarista
   WHERE l.id_lote_abate = lote;
  RETURN nullif(nome, '');
END $$;
CREATE OR REPLACE FUNCTION korva_pec.pkg_lote_abate__propriedade_rural_lote(lote numeric)
RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  nome text;
BEGIN
  SELECT pr.nome INTO nome
    FROM korva_pec.lote_abate l
    JOIN korva_pec.propriedade_rural pr ON pr.id_propriedade_rural = l.id_propriedade_rural
   WHERE l.id_lote_abate = lote;
  RETURN nullif(nome, '');
END $$;
CREATE OR REPLACE FUNCTION korva_pec.pkg_lote_abate__propriedade_rural_lote_cidade(lote numeric)
RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  nome text;
BEGIN
  SELECT concat(pr.nome, CASE WHEN c.nome IS NOT NULL THEN concat(' - ', c.nome, '/', c.uf) END)
    INTO nome
    FROM korva_pec.lote_abate l
    JOIN korva_pec.propriedade_rural pr ON pr.id_propriedade_rural = l.id_propriedade_rural
    LEFT JOIN korva_fis.cidade c ON c.id_cidade = pr.id_cidade
   WHERE l.id_lote_abate = lote;
  RETURN nullif(nome, '');
END $$;
-- The disqualification reasons of a carcass band up to an inspection point, each once,
-- in line order.
CREATE OR REPLACE FUNCTION korva_pec.pkg_historico_anomalia__anomalias_abate_ate_ponto(
  p_registro numeric, p_ponto text, p_incluir_inativas numeric, p_banda text)
RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  ordem_ponto numeric;
  codigos text;
BEGIN
  PERFORM korva_ora.exigir_papel();
  SELECT p.ordem INTO ordem_ponto FROM korva_pec.ponto_controle p WHERE p.sigla = p_ponto;
  IF ordem_ponto IS NULL THEN
    RAISE EXCEPTION 'ORA-20001: ponto de controle inexistente';
  END IF;
  SELECT string_agg(m, ',' ORDER BY k) INTO codigos
    FROM (SELECT x.m, min(x.k) AS k
            FROM (SELECT h.motivo_desclassificacao AS m,
                         row_number() OVER (ORDER BY p.ordem, h.id_historico_anomalia) AS k
                    FROM korva_pec.historico_anomalia h
                    JOIN korva_pec.ponto_controle p ON p.sigla = h.ponto
                   WHERE h.id_registro_abate = p_registro AND h.banda = p_banda
                     AND (p_incluir_inativas = 1 OR h.ativo = 1)
                     AND p.ordem <= ordem_ponto) x
           GROUP BY x.m) y;
  RETURN codigos;
END $$;
