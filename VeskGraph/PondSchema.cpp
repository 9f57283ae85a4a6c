#include "VeskGraph/PondSchema.h"

namespace PondSchema {

const char *const v1 = R"sql(
CREATE TABLE meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE documents (
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    folder TEXT NOT NULL,
    title TEXT NOT NULL,
    content_hash TEXT NOT NULL,
    size INTEGER NOT NULL,
    modified_at REAL NOT NULL,
    pages INTEGER,
    ingested_at REAL NOT NULL,
    summary TEXT,
    status TEXT NOT NULL DEFAULT 'ready',
    error TEXT
);
CREATE TABLE chunks (
    id INTEGER PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    ord INTEGER NOT NULL,
    page INTEGER,
    text TEXT NOT NULL,
    token_count INTEGER NOT NULL,
    embedding BLOB
);
CREATE INDEX chunks_document ON chunks(document_id, ord);
CREATE VIRTUAL TABLE chunks_fts USING fts5(
    text,
    content='chunks',
    content_rowid='id',
    tokenize='porter unicode61'
);
CREATE TRIGGER chunks_ai AFTER INSERT ON chunks BEGIN
    INSERT INTO chunks_fts(rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER chunks_ad AFTER DELETE ON chunks BEGIN
    INSERT INTO chunks_fts(chunks_fts, rowid, text) VALUES ('delete', old.id, old.text);
END;
CREATE TRIGGER chunks_au AFTER UPDATE OF text ON chunks BEGIN
    INSERT INTO chunks_fts(chunks_fts, rowid, text) VALUES ('delete', old.id, old.text);
    INSERT INTO chunks_fts(rowid, text) VALUES (new.id, new.text);
END;
)sql";

const char *const v2 = R"sql(
CREATE TABLE entity_types (
    name TEXT PRIMARY KEY,
    description TEXT NOT NULL DEFAULT '',
    position INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE relation_types (
    name TEXT PRIMARY KEY,
    description TEXT NOT NULL DEFAULT '',
    position INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE entities (
    id INTEGER PRIMARY KEY,
    type TEXT NOT NULL,
    name TEXT NOT NULL,
    normalized TEXT NOT NULL,
    aliases TEXT NOT NULL DEFAULT '[]',
    mention_count INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX entities_key ON entities(type, normalized);
CREATE TABLE mentions (
    entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
    chunk_id INTEGER NOT NULL REFERENCES chunks(id) ON DELETE CASCADE,
    PRIMARY KEY (entity_id, chunk_id)
);
CREATE INDEX mentions_chunk ON mentions(chunk_id);
CREATE TABLE relations (
    id INTEGER PRIMARY KEY,
    source_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
    target_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    chunk_id INTEGER REFERENCES chunks(id) ON DELETE CASCADE,
    UNIQUE (source_id, target_id, type, chunk_id)
);
CREATE INDEX relations_source ON relations(source_id);
CREATE INDEX relations_target ON relations(target_id);
CREATE TABLE proposals (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    a_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
    b_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
    reason TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open',
    UNIQUE (kind, a_id, b_id)
);
ALTER TABLE documents ADD COLUMN graph_at REAL;
)sql";

// The passages with an id above the mark "fulltext_indexed_to" in `meta` are not in the
// full-text index yet: a writer storing many passages leaves them to one fill of the index
// afterwards, which costs a fraction of filling it row by row. Without the mark every passage is
// indexed as before. Plain SQL, so that any SQLite reading or writing the file keeps the index right.
const char *const v3 = R"sql(
DROP TRIGGER chunks_ai;
DROP TRIGGER chunks_ad;
DROP TRIGGER chunks_au;
CREATE TRIGGER chunks_ai AFTER INSERT ON chunks
WHEN new.id <= coalesce((SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'fulltext_indexed_to'), new.id)
BEGIN
    INSERT INTO chunks_fts(rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER chunks_ad AFTER DELETE ON chunks
WHEN old.id <= coalesce((SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'fulltext_indexed_to'), old.id)
BEGIN
    INSERT INTO chunks_fts(chunks_fts, rowid, text) VALUES ('delete', old.id, old.text);
END;
CREATE TRIGGER chunks_au AFTER UPDATE OF text ON chunks BEGIN
    INSERT INTO chunks_fts(chunks_fts, rowid, text) SELECT 'delete', old.id, old.text
    WHERE old.id <= coalesce((SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'fulltext_indexed_to'), old.id);
    INSERT INTO chunks_fts(rowid, text) SELECT new.id, new.text
    WHERE new.id <= coalesce((SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'fulltext_indexed_to'), new.id);
END;
)sql";

// Earlier chunking let a passage of one piece open the next passage whole, so search, mentions and
// chat showed it twice. The shorter of the two goes: its mentions and relations move to the passage
// that holds its whole text, which now starts on its page, and the passages after it close ranks.
const char *const v6 = R"sql(
CREATE TEMP TABLE repeated_passages AS
SELECT a.id AS gone, a.ord AS ord, a.page AS page, a.document_id AS document_id, b.id AS kept
FROM chunks a JOIN chunks b ON b.document_id = a.document_id AND b.ord = a.ord + 1
WHERE length(b.text) > length(a.text) + 2 AND substr(b.text, 1, length(a.text) + 2) = a.text || char(10, 10);
DELETE FROM temp.repeated_passages WHERE kept IN (SELECT gone FROM temp.repeated_passages);
INSERT OR IGNORE INTO mentions(entity_id, chunk_id)
SELECT m.entity_id, r.kept FROM mentions m JOIN temp.repeated_passages r ON m.chunk_id = r.gone;
UPDATE OR IGNORE relations SET chunk_id = (SELECT kept FROM temp.repeated_passages WHERE gone = relations.chunk_id)
WHERE chunk_id IN (SELECT gone FROM temp.repeated_passages);
UPDATE chunks SET page = (SELECT page FROM temp.repeated_passages WHERE kept = chunks.id)
WHERE id IN (SELECT kept FROM temp.repeated_passages);
DELETE FROM chunks WHERE id IN (SELECT gone FROM temp.repeated_passages);
UPDATE chunks SET ord = ord - (SELECT COUNT(*) FROM temp.repeated_passages r
                               WHERE r.document_id = chunks.document_id AND r.ord < chunks.ord)
WHERE document_id IN (SELECT document_id FROM temp.repeated_passages);
UPDATE entities SET mention_count = (SELECT COUNT(*) FROM mentions WHERE entity_id = entities.id)
WHERE id IN (SELECT m.entity_id FROM mentions m JOIN temp.repeated_passages r ON m.chunk_id = r.kept);
DROP TABLE temp.repeated_passages;
)sql";

// The pages of a ready document that its reader left out (they passed its limits), as a JSON array
// of page numbers from 1; none when every page was read.
const char *const v7 = R"sql(
ALTER TABLE documents ADD COLUMN left_out_pages TEXT;
)sql";

const char *const lookupIndexes = R"sql(
CREATE INDEX IF NOT EXISTS relations_chunk ON relations(chunk_id);
CREATE INDEX IF NOT EXISTS proposals_a ON proposals(a_id);
CREATE INDEX IF NOT EXISTS proposals_b ON proposals(b_id);
)sql";

} // namespace PondSchema
