-- The indexes by which the deals window reads a period or a carrier: the
-- deal list takes the requests of its dates or of its carrier first, the
-- client-document list its documents of a period, and that list comes in
-- document-number order from its index instead of being sorted whole.
-- Idempotent: an index is made only where no index of that name exists.

SET TERM ^ ;

EXECUTE BLOCK
AS
DECLARE VARIABLE IDX VARCHAR(63);
DECLARE VARIABLE TBL VARCHAR(63);
DECLARE VARIABLE COL VARCHAR(63);
BEGIN
  FOR SELECT IDX, TBL, COL FROM (
        SELECT 'RFQ_IDX_RFQ_DATE' IDX, 'RFQ' TBL, 'RFQ_DATE' COL FROM RDB$DATABASE
        UNION ALL SELECT 'RFQ_IDX_KARVONEL_ID', 'RFQ', 'KARVONEL_ID' FROM RDB$DATABASE
        UNION ALL SELECT 'RFQ_CONFIRM_IDX_CONF_NO', 'RFQ_CONFIRM', 'CONF_NO' FROM RDB$DATABASE
        UNION ALL SELECT 'RFQ_CONFIRM_IDX_CONF_DATE', 'RFQ_CONFIRM', 'CONF_DATE' FROM RDB$DATABASE) n
      WHERE NOT EXISTS (SELECT 1 FROM RDB$INDICES i WHERE i.RDB$INDEX_NAME = n.IDX)
      INTO :IDX, :TBL, :COL
  DO
    EXECUTE STATEMENT 'CREATE INDEX ' || IDX || ' ON ' || TBL || ' (' || COL || ')'
      WITH AUTONOMOUS TRANSACTION;
END^

SET TERM ; ^
