-- The payments of a register row by its key: the paid columns, the delete
-- guard and the regeneration of expected entries read them so. Idempotent:
-- made only where no index of that name exists.

SET TERM ^ ;

EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'RFQ_PAYMENTS_IDX3')) THEN
    EXECUTE STATEMENT 'CREATE INDEX RFQ_PAYMENTS_IDX3 ON RFQ_PAYMENTS (INVOICE_ID)'
      WITH AUTONOMOUS TRANSACTION;
END^

SET TERM ; ^
