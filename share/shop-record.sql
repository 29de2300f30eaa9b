-- The shop's service record on a PostgreSQL server: every bench's events
-- in one table, as each bench's journal sends them, and views of them for
-- the desk. Run it as the database's owner, once to set up and again after
-- an upgrade of the tool (each migration runs once; the version the
-- database is at is in vxrecord.schema_version):
--   psql -d shop -f /usr/share/vxtool/shop-record.sql
-- It makes two group roles; give each person or bench a login role in one:
--   vxrecord_bench  may add events and read (a bench's login)
--   vxrecord_desk   may only read (the service desk)
-- e.g. CREATE ROLE bench5 LOGIN IN ROLE vxrecord_bench;

CREATE SCHEMA IF NOT EXISTS vxrecord;
CREATE TABLE IF NOT EXISTS vxrecord.schema_version(
  version integer PRIMARY KEY,
  applied timestamptz NOT NULL DEFAULT now());

DO $roles$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'vxrecord_bench') THEN
    CREATE ROLE vxrecord_bench NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'vxrecord_desk') THEN
    CREATE ROLE vxrecord_desk NOLOGIN;
  END IF;
END
$roles$;

-- Version 1: the events and the views the tool and the desk read.
DO $v1$
BEGIN
  IF EXISTS (SELECT 1 FROM vxrecord.schema_version WHERE version = 1) THEN
    RETURN;
  END IF;
  -- One row per event a bench recorded. (bench, seq) is the event's id: the
  -- bench's own id (random, made with its journal) and the journal's
  -- sequence number, unique across benches and across shops, so that an
  -- event sent twice is kept once. visit and ref are the bench's own row ids
  -- (its visit; the write or keying an outcome or a telling belongs to).
  CREATE TABLE vxrecord.event(
    id bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
    bench text NOT NULL,
    seq bigint NOT NULL,
    kind text NOT NULL CHECK (kind IN ('visit', 'visit_end', 'read', 'write', 'write_outcome', 'told',
                                       'keying_on', 'keying_off', 'archive', 'restore', 'mismatch',
                                       'alignment')),
    visit bigint NOT NULL,
    ref bigint,
    ref_bench text,
    at text,
    address integer,
    serial bytea,
    model_code bytea,
    model_number text,
    model_description text,
    software_version integer,
    variant integer,
    program text,
    program_version text,
    host text,
    login text,
    bytes bytea,
    written bytea,
    file text,
    sha256 text,
    result text,
    read_back text,
    checksum_ok boolean,
    checksum integer,
    duration_ms bigint,
    detail jsonb,  -- an alignment: its target, values, measurements and steps
    received timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (bench, seq));
  -- A radio's visits by serial number (identification, history, report),
  -- all visits by date (history --since), what belongs to one visit (the job
  -- sheet), and outcomes and tellings by the row they belong to.
  CREATE INDEX event_visit_serial ON vxrecord.event(serial) WHERE kind = 'visit';
  CREATE INDEX event_visit_started ON vxrecord.event(at) WHERE kind = 'visit';
  CREATE INDEX event_of_visit ON vxrecord.event(bench, visit);
  CREATE INDEX event_of_row ON vxrecord.event(ref_bench, ref) WHERE ref IS NOT NULL;

  CREATE VIEW vxrecord.visit AS
    SELECT v.id, v.bench, v.visit AS bench_visit, v.serial, v.model_code, v.model_number, v.model_description,
           v.software_version, v.variant, v.program, v.program_version, v.host, v.login, v.at AS started,
           (SELECT e.at FROM vxrecord.event e
             WHERE e.bench = v.bench AND e.visit = v.visit AND e.kind = 'visit_end' LIMIT 1) AS ended
      FROM vxrecord.event v WHERE v.kind = 'visit';
  CREATE VIEW vxrecord.block_write AS
    SELECT w.id, w.bench, w.visit AS bench_visit, w.ref AS bench_write, w.at, w.address, w.bytes AS before,
           w.written, w.file AS archive, o.result, o.read_back, o.at AS finished,
           EXISTS (SELECT 1 FROM vxrecord.event t
                    WHERE t.kind = 'told' AND t.ref_bench = w.bench AND t.ref = w.ref) AS told
      FROM vxrecord.event w
      LEFT JOIN vxrecord.event o ON o.kind = 'write_outcome' AND o.ref_bench = w.bench AND o.ref = w.ref
     WHERE w.kind = 'write';

  GRANT USAGE ON SCHEMA vxrecord TO vxrecord_bench, vxrecord_desk;
  GRANT SELECT ON vxrecord.schema_version, vxrecord.event, vxrecord.visit, vxrecord.block_write
    TO vxrecord_bench, vxrecord_desk;
  GRANT INSERT ON vxrecord.event TO vxrecord_bench;
  INSERT INTO vxrecord.schema_version(version) VALUES (1);
END
$v1$;
