-- Recently used texts without holding locks for the caller: the entry is
-- recorded in a transaction of its own, committed when the procedure ends,
-- so a workstation in the middle of a long save never makes another one's
-- record of a text fail. The contract is the one of the base schema: MRU_VAL
-- becomes the most recent text of list MRU_ID (highest ID, from counter 29),
-- an older entry of the same text is dropped, the list keeps the MAX_VALS
-- most recent texts (NULL: no limit), and an empty text is not recorded.

SET TERM ^ ;

CREATE OR ALTER PROCEDURE UPDATE_MRU_ITEMS (
    MRU_ID INTEGER,
    MRU_VAL VARCHAR(80),
    MAX_VALS INTEGER)
AS
DECLARE VARIABLE NEW_ID INTEGER;
DECLARE VARIABLE ITEM_ID INTEGER;
DECLARE VARIABLE KEPT INTEGER;
BEGIN
  IF (MRU_VAL IS NULL OR TRIM(MRU_VAL) = '') THEN
    EXIT;
  IN AUTONOMOUS TRANSACTION DO
  BEGIN
    DELETE FROM MRU_ITEMS WHERE MRU_ID = :MRU_ID AND MRU_VAL = :MRU_VAL;
    EXECUTE PROCEDURE GETCOUNTERVAL(29) RETURNING_VALUES :NEW_ID;
    INSERT INTO MRU_ITEMS (ID, MRU_ID, MRU_VAL) VALUES (:NEW_ID, :MRU_ID, :MRU_VAL);
    IF (MAX_VALS IS NOT NULL) THEN
    BEGIN
      KEPT = 0;
      FOR SELECT ID FROM MRU_ITEMS WHERE MRU_ID = :MRU_ID ORDER BY ID DESC
          INTO :ITEM_ID
      DO
      BEGIN
        KEPT = KEPT + 1;
        IF (KEPT > MAX_VALS) THEN
          DELETE FROM MRU_ITEMS WHERE ID = :ITEM_ID;
      END
    END
  END
END^

SET TERM ; ^
