-- The support message server: a PostgreSQL database of its own, reached by the shops through their
-- data-link file named in Tavix.ini [MENSAGENS] "Servidor". Shops only call the four functions below.
-- Batches end at lines that are exactly "GO".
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
CREATE OR REPLACE FUNCTION getmaxmessage(p_licenca INTEGER)
RETURNS TABLE (maxcod INTEGER) LANGUAGE sql STABLE AS $$
    SELECT COALESCE(MAX(codigo), 0) FROM msg_mensagens WHERE licenca = p_licenca
$$;
GO
CREATE OR REPLACE FUNCTION deletemessage(p_licenca INTEGER, p_codigo INTEGER)
RETURNS void LANGUAGE sql AS $$
    DELETE FROM msg_mensagens WHERE licenca = p_licenca AND codigo = p_codigo
$$;
GO
CREATE OR REPLACE FUNCTION insertmessage(p_licenca INTEGER, p_codigo INTEGER, p_descricao VARCHAR,
    p_mensagem TEXT, p_importancia INTEGER, p_data DATE, p_estado INTEGER, p_resposta TEXT)
RETURNS void LANGUAGE sql AS $$
    INSERT INTO msg_mensagens (licenca, codigo, descricao, mensagem, importancia, data, estado, resposta)
    VALUES (p_licenca, p_codigo, p_descricao, p_mensagem, p_importancia, p_data, p_estado, p_resposta)
$$;
GO
CREATE OR REPLACE FUNCTION getmessages(p_licenca VARCHAR)
RETURNS TABLE (licenca INTEGER, codigo INTEGER, descricao VARCHAR, data DATE, mensagem TEXT, estado INTEGER,
               resposta TEXT, importancia INTEGER) LANGUAGE sql STABLE AS $$
    SELECT m.licenca, m.codigo, m.descricao, m.data, m.mensagem, m.estado, m.resposta, m.importancia
    FROM msg_mensagens m WHERE m.licenca::text = trim(p_licenca)
$$;
GO
