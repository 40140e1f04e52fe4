-- The index by which the request list reads its rows in number order: without
-- it the server sorts every whole request row before the first one arrives.
-- Idempotent: made only where no index of that name exists.

SET TERM ^ ;

EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'RFQ_IDX_RFQ_NO')) THEN
    EXECUTE STATEMENT 'CREATE INDEX RFQ_IDX_RFQ_NO ON RFQ (RFQ_NO)'
      WITH AUTONOMOUS TRANSACTION;
END^

SET TERM ; ^
