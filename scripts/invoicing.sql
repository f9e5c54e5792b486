-- A stand-in for the invoicing database of the separate invoicing product, made on the throwaway server by
-- the tests and the benchmarks: the invoicing tables and columns the program reads and writes (their other
-- columns do not matter here). One stand-in for every writer and reader: the product and stock mirrors, the
-- supplier mirror, the customer mirror and the start-up import (bits as SMALLINT, as the shop's own schema
-- keeps them). Batches end at lines that are exactly "GO".
CREATE TABLE familias (codigo INTEGER PRIMARY KEY, descricao VARCHAR(50), margem1 INTEGER, margem2 INTEGER,
    margem3 INTEGER);
GO
CREATE TABLE unidades (codigo INTEGER PRIMARY KEY, descricao VARCHAR(50));
GO
CREATE TABLE iva (codigo INTEGER PRIMARY KEY, descricao VARCHAR(50), factor INTEGER, factor2 INTEGER);
GO
CREATE TABLE Produtos (serie INTEGER, codigo INTEGER PRIMARY KEY, descricao VARCHAR(50), familia INTEGER,
    subfamilia INTEGER, unidade INTEGER, ivavenda NUMERIC(6,2), ivacompra NUMERIC(6,2), fornecedor INTEGER,
    foto BYTEA, precocompra NUMERIC(19,4), precovenda1 NUMERIC(19,4), precovenda2 NUMERIC(19,4),
    precovenda3 NUMERIC(19,4), dataultcompra DATE, ultprecocompra NUMERIC(19,4), datacriacao DATE, obs TEXT,
    retalho SMALLINT, codbarras VARCHAR(20), devolucao DATE, referencia VARCHAR(40), balanca SMALLINT);
GO
CREATE TABLE Existencias (Codigo INTEGER PRIMARY KEY, serie INTEGER, stkmin NUMERIC(19,4), stkmax NUMERIC(19,4),
    existencia NUMERIC(19,4));
GO
CREATE TABLE fornecedores (codigo INTEGER PRIMARY KEY, designacao VARCHAR(50), morada VARCHAR(50),
    codpostal VARCHAR(20), localidade VARCHAR(50), pais INTEGER, contribuinte VARCHAR(50), telefone1 VARCHAR(16),
    telefone2 VARCHAR(16), fax VARCHAR(16), telemovel VARCHAR(16), contacto VARCHAR(50), telcontacto VARCHAR(50),
    emailcontacto VARCHAR(50), email VARCHAR(50), web VARCHAR(50), datacriacao TIMESTAMP, obs TEXT,
    ivaincluido SMALLINT);
GO
CREATE TABLE clientes (codigo INTEGER PRIMARY KEY, nome VARCHAR(50), morada VARCHAR(50), codpostal VARCHAR(20),
    localidade VARCHAR(50), pais INTEGER, telefone1 VARCHAR(16), telefone2 VARCHAR(16), telemovel VARCHAR(16),
    fax VARCHAR(50), contribuinte VARCHAR(16), email VARCHAR(50), web VARCHAR(50), prazo INTEGER,
    datacriacao TIMESTAMP, obs TEXT, datanascimento TIMESTAMP, valormov NUMERIC(19,4), dataultcompra TIMESTAMP,
    valordivida NUMERIC(19,4), tabela INTEGER, ir BOOLEAN);
GO
CREATE TABLE subfamilias (codigo INTEGER PRIMARY KEY, descricao VARCHAR(50), familia INTEGER);
GO
