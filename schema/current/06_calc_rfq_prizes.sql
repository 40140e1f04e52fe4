-- The commission of a deal, as update steps 3 and 10 make it
-- (updates/03_calc_rfq_prizes.sql, the same text), for every database at the
-- program's version: one made by an older program scanned every expense of the
-- database on each call.
-- The input is the key of a load (RFQ_LOADS.ID). Over the loads of the
-- load's request (a load without a request stands alone): client freight (the
-- PRICE of each load's confirmation, a confirmation named by two loads counted
-- twice) less the carrier freight (RFQ.PRICE) less the company's own expenses
-- (RFQ_EXPENSES.AMT_BG with IO_TYPE 2) is GROSS_PROFIT; COMMISSION is its
-- "KARVONEL_COMMISION" percent (26 when missing or not a number), TRUCK_PRIZE
-- the "KARVONEL_COMMISION2" percent (0 likewise) of that for a circular
-- request (DOC_TYPE 2) only, LOAD_PRIZE the rest shared by the LOAD_NUM loads.
-- Negative commissions become 0; amounts are cut to cents by NUMERIC(15,2).
-- The request's loads are walked one by one (RFQ_LOADS_IDX1), each adding its
-- confirmation's price (by key) and its own expenses (RFQ_EXPENSES_IDX1), so
-- every statement has one plain indexed condition and the plan never depends
-- on index statistics.
SET TERM ^ ;

CREATE OR ALTER PROCEDURE CALC_RFQ_PRIZES (ID_RFQ INTEGER)
RETURNS (
    GROSS_PROFIT DOUBLE PRECISION,
    COMMISSION DOUBLE PRECISION,
    TRUCK_PRIZE DOUBLE PRECISION,
    LOAD_PRIZE DOUBLE PRECISION,
    LOAD_NUM INTEGER)
AS
DECLARE VARIABLE PCT DOUBLE PRECISION;
DECLARE VARIABLE PCT2 DOUBLE PRECISION;
DECLARE VARIABLE CFG VARCHAR(4000);
DECLARE VARIABLE RID INTEGER;
DECLARE VARIABLE DEAL_NO VARCHAR(25);
DECLARE VARIABLE CARRIER_PRICE DOUBLE PRECISION;
DECLARE VARIABLE DOC_TYPE INTEGER;
DECLARE VARIABLE EXPENSES DOUBLE PRECISION;
DECLARE VARIABLE FREIGHT DOUBLE PRECISION;
DECLARE VARIABLE LID INTEGER;
DECLARE VARIABLE CONF_ID INTEGER;
DECLARE VARIABLE PART DOUBLE PRECISION;
BEGIN
  -- 1, 2: the percentages.
  PCT = 26;
  CFG = NULL;
  SELECT FIRST 1 C.KEY_VALUE FROM APP_CONFIG C
    JOIN APP_CONFIG_KEYS K ON K.KEY_ID = C.KEY_ID
   WHERE K.NAME = 'KARVONEL_COMMISION'
    INTO :CFG;
  IF (CFG IS NOT NULL) THEN
  BEGIN
    PCT = CAST(CFG AS DOUBLE PRECISION);
    WHEN ANY DO PCT = 26;
  END
  PCT2 = 0;
  CFG = NULL;
  SELECT FIRST 1 C.KEY_VALUE FROM APP_CONFIG C
    JOIN APP_CONFIG_KEYS K ON K.KEY_ID = C.KEY_ID
   WHERE K.NAME = 'KARVONEL_COMMISION2'
    INTO :CFG;
  IF (CFG IS NOT NULL) THEN
  BEGIN
    PCT2 = CAST(CFG AS DOUBLE PRECISION);
    WHEN ANY DO PCT2 = 0;
  END

  -- 3: every output starts at 0.
  GROSS_PROFIT = 0;
  COMMISSION = 0;
  TRUCK_PRIZE = 0;
  LOAD_PRIZE = 0;
  LOAD_NUM = 0;

  -- 4: the load's request, its freight and kind.
  RID = NULL;
  DEAL_NO = NULL;
  SELECT RFQ_ID, DEAL_NO FROM RFQ_LOADS WHERE ID = :ID_RFQ INTO :RID, :DEAL_NO;
  CARRIER_PRICE = 0;
  DOC_TYPE = NULL;
  IF (RID IS NOT NULL AND RID <> 0) THEN
    SELECT COALESCE(PRICE, 0), DOC_TYPE FROM RFQ WHERE ID = :RID
      INTO :CARRIER_PRICE, :DOC_TYPE;

  IF (RID IS NOT NULL AND RID <> 0) THEN
  BEGIN
    -- 5, 6, 7, load by load: the company's own expenses, the client freight
    -- and the number of loads of the request.
    EXPENSES = 0;
    FREIGHT = 0;
    FOR SELECT L.ID, L.RFQ_ADDRESS_ID FROM RFQ_LOADS L WHERE L.RFQ_ID = :RID
        INTO :LID, :CONF_ID
    DO
    BEGIN
      LOAD_NUM = LOAD_NUM + 1;
      PART = NULL;
      SELECT SUM(E.AMT_BG) FROM RFQ_EXPENSES E
       WHERE E.RFQ_LOADS_ID = :LID AND E.IO_TYPE = 2
        INTO :PART;
      EXPENSES = EXPENSES + COALESCE(PART, 0);
      PART = NULL;
      SELECT C.PRICE FROM RFQ_CONFIRM C WHERE C.ID = :CONF_ID INTO :PART;
      FREIGHT = FREIGHT + COALESCE(PART, 0);
    END
  END
  ELSE
  BEGIN
    -- A load without a request: the load alone.
    SELECT SUM(E.AMT_BG) FROM RFQ_EXPENSES E
     WHERE E.IO_TYPE = 2 AND E.RFQ_LOADS_ID = :ID_RFQ
      INTO :EXPENSES;
    SELECT COUNT(*),
           SUM(COALESCE((SELECT C.PRICE FROM RFQ_CONFIRM C WHERE C.ID = L.RFQ_ADDRESS_ID), 0))
      FROM RFQ_LOADS L WHERE L.ID = :ID_RFQ
      INTO :LOAD_NUM, :FREIGHT;
  END

  -- 8 to 11.
  GROSS_PROFIT = COALESCE(FREIGHT, 0) - CARRIER_PRICE - COALESCE(EXPENSES, 0);
  COMMISSION = CAST(GROSS_PROFIT * PCT / 100 AS NUMERIC(15,2));
  IF (COMMISSION < 0) THEN
    COMMISSION = 0;
  TRUCK_PRIZE = CAST(COMMISSION * PCT2 / 100 AS NUMERIC(15,2));
  IF (TRUCK_PRIZE < 0 OR DOC_TYPE IS DISTINCT FROM 2) THEN
    TRUCK_PRIZE = 0;
  IF (LOAD_NUM = 0) THEN
    LOAD_PRIZE = 0;
  ELSE
    LOAD_PRIZE = CAST((COMMISSION - TRUCK_PRIZE) / LOAD_NUM AS NUMERIC(15,2));
  IF (LOAD_PRIZE < 0) THEN
    LOAD_PRIZE = 0;

  -- 12: one row.
  SUSPEND;
END^

SET TERM ; ^
