-- The support message server: a PostgreSQL database of its own, reached by the shops through their
-- data-link file named in Tavix.ini [MENSAGENS] "Servidor". Shops only call the four functions below.
-- Batches end at lines that are exactly "GO".
--
-- Each shop connects with a login of its own, tied to its account in msg_contas. The functions run with
-- their owner's rights and serve only the account of the login that calls them: a shop's login needs no
-- right on the tables and cannot reach another shop's messages, whatever account it names. A shop is added
-- with (the password goes to the shop's libpq password file):
--   CREATE ROLE loja77 LOGIN PASSWORD '...' IN ROLE msg_lojas;
--   INSERT INTO msg_contas (utilizador, licenca) VALUES ('loja77', 77);
CREATE TABLE IF NOT EXISTS msg_mensagens (
    licenca     INTEGER NOT NULL,
    codigo      INTEGER NOT NULL,
    descricao   VARCHAR(50),
    data        DATE,
    mensagem    TEXT,
    importancia INTEGER,
    estado      INTEGER,
    resposta    TEXT,
    PRIMARY KEY (licenca, codigo)
);
GO
CREATE TABLE IF NOT EXISTS msg_contas (
    utilizador NAME PRIMARY KEY, -- the shop's login
    licenca    INTEGER NOT NULL  -- its account
);
GO
REVOKE ALL ON msg_mensagens, msg_contas FROM PUBLIC;
GO
-- The functions look only in public, which no login but its owner may write to.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GO
-- Roles belong to the whole server: another message database may have made it already.
DO $$
BEGIN
    CREATE ROLE msg_lojas NOLOGIN;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END
$$;
GO
-- The account of the login that called, which must be the one it named. session_user is the login that
-- connected; inside the functions current_user is their owner.
CREATE OR REPLACE FUNCTION msg_conta(p_licenca TEXT)
RETURNS INTEGER LANGUAGE plpgsql STABLE SET search_path = public, pg_temp AS $$
DECLARE
    v_conta INTEGER;
BEGIN
    SELECT c.licenca INTO v_conta FROM msg_contas c WHERE c.utilizador = session_user;
    IF v_conta IS NULL OR trim(p_licenca) IS DISTINCT FROM v_conta::text THEN
        RAISE EXCEPTION 'A conta % não pertence ao utilizador %.', coalesce(trim(p_licenca), '?'), session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN v_conta;
END
$$;
GO
-- Each function first checks the account it was given, so a foreign one fails whatever the table holds.
CREATE OR REPLACE FUNCTION getmaxmessage(p_licenca INTEGER)
RETURNS TABLE (maxcod INTEGER) LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_conta INTEGER := msg_conta(p_licenca::text);
BEGIN
    RETURN QUERY SELECT COALESCE(MAX(m.codigo), 0) FROM msg_mensagens m WHERE m.licenca = v_conta;
END
$$;
GO
CREATE OR REPLACE FUNCTION deletemessage(p_licenca INTEGER, p_codigo INTEGER)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_conta INTEGER := msg_conta(p_licenca::text);
BEGIN
    DELETE FROM msg_mensagens m WHERE m.licenca = v_conta AND m.codigo = p_codigo;
END
$$;
GO
CREATE OR REPLACE FUNCTION insertmessage(p_licenca INTEGER, p_codigo INTEGER, p_descricao VARCHAR,
    p_mensagem TEXT, p_importancia INTEGER, p_data DATE, p_estado INTEGER, p_resposta TEXT)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_conta INTEGER := msg_conta(p_licenca::text);
BEGIN
    INSERT INTO msg_mensagens (licenca, codigo, descricao, mensagem, importancia, data, estado, resposta)
    VALUES (v_conta, p_codigo, p_descricao, p_mensagem, p_importancia, p_data, p_estado, p_resposta);
END
$$;
GO
CREATE OR REPLACE FUNCTION getmessages(p_licenca VARCHAR)
RETURNS TABLE (licenca INTEGER, codigo INTEGER, descricao VARCHAR, data DATE, mensagem TEXT, estado INTEGER,
               resposta TEXT, importancia INTEGER)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_conta INTEGER := msg_conta(p_licenca);
BEGIN
    RETURN QUERY SELECT m.licenca, m.codigo, m.descricao, m.data, m.mensagem, m.estado, m.resposta, m.importancia
        FROM msg_mensagens m WHERE m.licenca = v_conta;
END
$$;
GO
REVOKE ALL ON FUNCTION msg_conta(TEXT), getmaxmessage(INTEGER), deletemessage(INTEGER, INTEGER),
    insertmessage(INTEGER, INTEGER, VARCHAR, TEXT, INTEGER, DATE, INTEGER, TEXT), getmessages(VARCHAR) FROM PUBLIC;
GO
GRANT EXECUTE ON FUNCTION getmaxmessage(INTEGER), deletemessage(INTEGER, INTEGER),
    insertmessage(INTEGER, INTEGER, VARCHAR, TEXT, INTEGER, DATE, INTEGER, TEXT), getmessages(VARCHAR) TO msg_lojas;
GO
