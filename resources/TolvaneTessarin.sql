-- Tolvane Tessarin: the database schema (SQL Server 2012 or later).
-- The set-up wizard runs this script on a database it has just created, batch by batch; every
-- batch ends with a line that holds only the batch separator. The embedded engine runs the
-- table and index batches and has the procedures and functions built in.

-- Registered Exchange servers; a server is added by the first insert procedure that names it.
CREATE TABLE [dbo].[TOLVANE_TBL_EXCHANGE] (
    [EXCHANGE_ID] int IDENTITY(1,1) NOT NULL,
    [EXCHANGE_NAME] nvarchar(255) NOT NULL,
    CONSTRAINT [PK_TOLVANE_TBL_EXCHANGE] PRIMARY KEY ([EXCHANGE_ID])
)
GO
CREATE UNIQUE INDEX [UQ_TOLVANE_TBL_EXCHANGE_NAME] ON [dbo].[TOLVANE_TBL_EXCHANGE] ([EXCHANGE_NAME])
GO

-- One row per scan; the program inserts without a column list, so the order of the columns
-- after SCAN_ID is fixed.
CREATE TABLE [dbo].[TOLVANE_TBL_SCAN_INFO] (
    [SCAN_ID] int IDENTITY(1,1) NOT NULL,
    [SCAN_DATE] datetime NOT NULL,
    [SCAN_TYPE] int NOT NULL,
    [DOAMIN_NAME] nvarchar(255) NULL,
    [SERVER_NAME] nvarchar(255) NULL,
    CONSTRAINT [PK_TOLVANE_TBL_SCAN_INFO] PRIMARY KEY ([SCAN_ID])
)
GO
CREATE INDEX [IX_TOLVANE_TBL_SCAN_INFO_SERVER] ON [dbo].[TOLVANE_TBL_SCAN_INFO] ([SERVER_NAME], [SCAN_DATE])
GO

-- The mailbox users and mail-enabled groups of a server.
CREATE TABLE [dbo].[TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO] (
    [EXCHANGE_USER_ID] int IDENTITY(1,1) NOT NULL,
    [EXCHANGE_ID] int NOT NULL,
    [EXCHANGE_USER_NAME] nvarchar(200) NOT NULL,
    [EXCHANGE_USER_MAIL_ADDRESS] nvarchar(200) NOT NULL,
    [IS_EXCHANGE_GROUP_MAIL_ADDRESS] int NOT NULL,
    CONSTRAINT [PK_TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO] PRIMARY KEY NONCLUSTERED
        ([EXCHANGE_ID], [EXCHANGE_USER_NAME], [EXCHANGE_USER_MAIL_ADDRESS])
)
GO
CREATE UNIQUE INDEX [UQ_TOLVANE_TBL_EXCHANGE_USER_ID] ON [dbo].[TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO] ([EXCHANGE_USER_ID])
GO
CREATE INDEX [IX_TOLVANE_TBL_EXCHANGE_USER_MAIL] ON [dbo].[TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO] ([EXCHANGE_ID], [EXCHANGE_USER_MAIL_ADDRESS])
GO

-- Address identifiers: one per distinct address or user name of a server's logs, linked to
-- the user or group that owns it (0 when none does).
CREATE TABLE [dbo].[TOLVANE_TBL_SENDER_ADDRESS] (
    [SENDER_ID] int IDENTITY(1,1) NOT NULL,
    [EXCHANGE_ID] int NOT NULL,
    [SENDER_ADDRESS] nvarchar(440) NOT NULL,
    [IS_EXCHANGE_USER_ID] int NOT NULL DEFAULT 0,
    CONSTRAINT [PK_TOLVANE_TBL_SENDER_ADDRESS] PRIMARY KEY ([SENDER_ID])
)
GO
CREATE UNIQUE INDEX [UQ_TOLVANE_TBL_SENDER_ADDRESS] ON [dbo].[TOLVANE_TBL_SENDER_ADDRESS] ([EXCHANGE_ID], [SENDER_ADDRESS])
GO
CREATE INDEX [IX_TOLVANE_TBL_SENDER_ADDRESS_USER] ON [dbo].[TOLVANE_TBL_SENDER_ADDRESS] ([EXCHANGE_ID], [IS_EXCHANGE_USER_ID])
GO

-- Host names and addresses of the web-mail requests.
CREATE TABLE [dbo].[TOLVANE_TBL_HOST] (
    [HOST_ID] int IDENTITY(1,1) NOT NULL,
    [HOST_NAME] nvarchar(255) NOT NULL,
    CONSTRAINT [PK_TOLVANE_TBL_HOST] PRIMARY KEY ([HOST_ID])
)
GO
CREATE UNIQUE INDEX [UQ_TOLVANE_TBL_HOST_NAME] ON [dbo].[TOLVANE_TBL_HOST] ([HOST_NAME])
GO

-- Requested resource paths of the web-mail requests; PATH_KEY keeps the index key short.
CREATE TABLE [dbo].[TOLVANE_TBL_PATH] (
    [PATH_ID] int IDENTITY(1,1) NOT NULL,
    [PATH_NAME] nvarchar(1000) NOT NULL,
    [PATH_KEY] AS (CAST(LEFT([PATH_NAME], 400) AS nvarchar(400))) PERSISTED,
    CONSTRAINT [PK_TOLVANE_TBL_PATH] PRIMARY KEY ([PATH_ID])
)
GO
CREATE INDEX [IX_TOLVANE_TBL_PATH_KEY] ON [dbo].[TOLVANE_TBL_PATH] ([PATH_KEY])
GO

-- One row per kept message-tracking event. A row that a scan stored already is rejected by
-- the primary key, which the scan counts as success.
CREATE TABLE [dbo].[TOLVANE_TBL_MESSAGE_LOG_FILE_INFO] (
    [EXCHANGE_ID] int NOT NULL,
    [SCAN_ID] int NOT NULL,
    [SCAN_LOG_ENTRY_DATE] datetime NOT NULL,
    [SCAN_LOG_ENTRY_TIME] datetime NOT NULL,
    [SCAN_LOG_CLIENT_HOST] varchar(255) NULL,
    [SCAN_LOG_SERVER_HOST] varchar(255) NULL,
    [SCAN_LOG_RECIP_ADD_ID] int NOT NULL,
    [SCAN_LOG_EVENT_ID] int NOT NULL,
    [SCAN_LOG_MSG_ID] varchar(255) NOT NULL,
    [SCAN_LOG_PRIORITY] int NULL,
    [SCAN_LOG_TOTAL_BYTES] bigint NULL,
    [SCAN_LOG_RECIPIENT_COUNT] int NULL,
    [SCAN_LOG_ORIGINATION_TIME] datetime NOT NULL,
    [SCAN_LOG_ENCRYPTION] int NULL,
    [SCAN_LOG_SUBJECT] nvarchar(1000) NULL,
    [SCAN_LOG_SENDER_ADD_ID] int NOT NULL,
    CONSTRAINT [PK_TOLVANE_TBL_MESSAGE_LOG_FILE_INFO] PRIMARY KEY ([EXCHANGE_ID], [SCAN_LOG_MSG_ID],
        [SCAN_LOG_EVENT_ID], [SCAN_LOG_RECIP_ADD_ID], [SCAN_LOG_ENTRY_DATE], [SCAN_LOG_ENTRY_TIME])
)
GO
CREATE INDEX [IX_TOLVANE_TBL_MESSAGE_LOG_SENDER] ON [dbo].[TOLVANE_TBL_MESSAGE_LOG_FILE_INFO]
    ([EXCHANGE_ID], [SCAN_LOG_EVENT_ID], [SCAN_LOG_SENDER_ADD_ID])
GO
CREATE INDEX [IX_TOLVANE_TBL_MESSAGE_LOG_RECIP] ON [dbo].[TOLVANE_TBL_MESSAGE_LOG_FILE_INFO]
    ([EXCHANGE_ID], [SCAN_LOG_EVENT_ID], [SCAN_LOG_RECIP_ADD_ID])
GO
CREATE INDEX [IX_TOLVANE_TBL_MESSAGE_LOG_TIME] ON [dbo].[TOLVANE_TBL_MESSAGE_LOG_FILE_INFO]
    ([EXCHANGE_ID], [SCAN_LOG_ORIGINATION_TIME])
GO
CREATE INDEX [IX_TOLVANE_TBL_MESSAGE_LOG_ENTRY] ON [dbo].[TOLVANE_TBL_MESSAGE_LOG_FILE_INFO]
    ([EXCHANGE_ID], [SCAN_LOG_ENTRY_DATE])
GO

-- One row per kept web-mail request.
CREATE TABLE [dbo].[TOLVANE_TBL_IIS_LOG_FILE_INFO] (
    [EXCHANGE_ID] int NOT NULL,
    [SCAN_ID] int NOT NULL,
    [OWA_ACCESS_DATE_TIME] datetime NOT NULL,
    [OWA_CLIENT_IP_ID] int NOT NULL,
    [OWA_SERVER_IP_ID] int NOT NULL,
    [OWA_USER_NAME_ID] int NOT NULL,
    [OWA_ACCESS_URl_STEAM_ID] int NOT NULL,
    [OWA_BYTE_REQUESTED] bigint NULL,
    [OWA_BYTE_SENT] bigint NULL,
    [OWA_METHOD] varchar(255) NOT NULL,
    [OWA_SERVER_NAME] nvarchar(255) NULL,
    [OWA_RESOURCE_NAME] nvarchar(255) NULL,
    CONSTRAINT [PK_TOLVANE_TBL_IIS_LOG_FILE_INFO] PRIMARY KEY ([EXCHANGE_ID], [OWA_ACCESS_DATE_TIME],
        [OWA_USER_NAME_ID], [OWA_CLIENT_IP_ID], [OWA_ACCESS_URl_STEAM_ID], [OWA_METHOD])
)
GO
CREATE INDEX [IX_TOLVANE_TBL_IIS_LOG_USER] ON [dbo].[TOLVANE_TBL_IIS_LOG_FILE_INFO] ([EXCHANGE_ID], [OWA_USER_NAME_ID])
GO
CREATE INDEX [IX_TOLVANE_TBL_IIS_LOG_CLIENT] ON [dbo].[TOLVANE_TBL_IIS_LOG_FILE_INFO] ([EXCHANGE_ID], [OWA_CLIENT_IP_ID])
GO
CREATE INDEX [IX_TOLVANE_TBL_IIS_LOG_SERVER] ON [dbo].[TOLVANE_TBL_IIS_LOG_FILE_INFO] ([EXCHANGE_ID], [OWA_SERVER_IP_ID])
GO

-- The information stores of each scan.
CREATE TABLE [dbo].[TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO] (
    [EXCHANGE_ID] int NOT NULL,
    [SCAN_ID] int NOT NULL,
    [INFO_STORE_NAME] nvarchar(200) NOT NULL,
    [INFO_STORE_GROUP] nvarchar(200) NOT NULL,
    [INFO_STORE_SIZE] bigint NULL,
    [INFO_STORE_TYPE] int NULL,
    [INFO_STORE_EDBSIZE] bigint NULL,
    [INFO_STORE_STMSIZE] bigint NULL,
    CONSTRAINT [PK_TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO] PRIMARY KEY ([EXCHANGE_ID], [SCAN_ID],
        [INFO_STORE_NAME], [INFO_STORE_GROUP])
)
GO

-- The store totals of each scan.
CREATE TABLE [dbo].[TOLVANE_TBL_INFO_STORE_SIZE_INFO] (
    [EXCHANGE_ID] int NOT NULL,
    [SCAN_ID] int NOT NULL,
    [INFO_STORE_EDB_TOTAL] bigint NULL,
    [INFO_STORE_STM_TOTAL] bigint NULL,
    CONSTRAINT [PK_TOLVANE_TBL_INFO_STORE_SIZE_INFO] PRIMARY KEY ([EXCHANGE_ID], [SCAN_ID])
)
GO

-- The mailbox sizes of each scan.
CREATE TABLE [dbo].[TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO] (
    [EXCHANGE_ID] int NOT NULL,
    [SCAN_ID] int NOT NULL,
    [MAIL_BOX_NAME] nvarchar(255) NOT NULL,
    [MAIL_BOX_SIZE] bigint NULL,
    [MAIL_BOX_FOLDER_COUNT] bigint NULL,
    CONSTRAINT [PK_TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO] PRIMARY KEY ([EXCHANGE_ID], [SCAN_ID], [MAIL_BOX_NAME])
)
GO

-- ---- scalar functions ----------------------------------------------------------------------

CREATE FUNCTION [dbo].[GetSenderAddByID] (@Id int)
RETURNS nvarchar(440)
AS
BEGIN
    DECLARE @Address nvarchar(440)
    SELECT @Address = SENDER_ADDRESS FROM dbo.TOLVANE_TBL_SENDER_ADDRESS WHERE SENDER_ID = @Id
    RETURN @Address
END
GO

CREATE FUNCTION [dbo].[GetHostIPByID] (@Id int)
RETURNS nvarchar(255)
AS
BEGIN
    DECLARE @Host nvarchar(255)
    SELECT @Host = HOST_NAME FROM dbo.TOLVANE_TBL_HOST WHERE HOST_ID = @Id
    RETURN @Host
END
GO

CREATE FUNCTION [dbo].[GetPathNameByID] (@Id int)
RETURNS nvarchar(1000)
AS
BEGIN
    DECLARE @Path nvarchar(1000)
    SELECT @Path = PATH_NAME FROM dbo.TOLVANE_TBL_PATH WHERE PATH_ID = @Id
    RETURN @Path
END
GO

-- Greater than 0 when the address belongs to a user or group of the server.
CREATE FUNCTION [dbo].[ISEXCHANGEUSER] (@AddressId int, @ExchangeId int)
RETURNS int
AS
BEGIN
    DECLARE @Count int
    SELECT @Count = COUNT(*) FROM dbo.TOLVANE_TBL_SENDER_ADDRESS
        WHERE SENDER_ID = @AddressId AND EXCHANGE_ID = @ExchangeId AND IS_EXCHANGE_USER_ID > 0
    RETURN @Count
END
GO

-- NULL or 0 when the address belongs to no user or group of the server (a partner outside the
-- organisation); the owner's EXCHANGE_USER_ID otherwise.
CREATE FUNCTION [dbo].[IsInternetUser] (@AddressId int, @ExchangeId int)
RETURNS int
AS
BEGIN
    DECLARE @Owner int
    SELECT @Owner = IS_EXCHANGE_USER_ID FROM dbo.TOLVANE_TBL_SENDER_ADDRESS
        WHERE SENDER_ID = @AddressId AND EXCHANGE_ID = @ExchangeId
    RETURN @Owner
END
GO

-- ---- identifiers used by the insert procedures --------------------------------------------

CREATE PROCEDURE [dbo].[TolvaneGetExchangeId] @ServerName nvarchar(255), @ExchangeId int OUTPUT
AS
BEGIN
    SET NOCOUNT ON
    SET @ExchangeId = NULL
    SELECT @ExchangeId = EXCHANGE_ID FROM dbo.TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = ISNULL(@ServerName, N'')
    IF @ExchangeId IS NULL
    BEGIN
        BEGIN TRY
            INSERT INTO dbo.TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES (ISNULL(@ServerName, N''))
            SET @ExchangeId = SCOPE_IDENTITY()
        END TRY
        BEGIN CATCH
            SELECT @ExchangeId = EXCHANGE_ID FROM dbo.TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = ISNULL(@ServerName, N'')
        END CATCH
    END
END
GO

CREATE PROCEDURE [dbo].[TolvaneGetAddressId] @ExchangeId int, @Address nvarchar(440), @SenderId int OUTPUT
AS
BEGIN
    SET NOCOUNT ON
    SET @SenderId = NULL
    SET @Address = ISNULL(@Address, N'')
    SELECT @SenderId = SENDER_ID FROM dbo.TOLVANE_TBL_SENDER_ADDRESS
        WHERE EXCHANGE_ID = @ExchangeId AND SENDER_ADDRESS = @Address
    IF @SenderId IS NULL
    BEGIN
        -- An address of a known user or group is linked to it at once.
        DECLARE @Owner int
        SELECT TOP 1 @Owner = EXCHANGE_USER_ID FROM dbo.TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO
            WHERE EXCHANGE_ID = @ExchangeId AND (EXCHANGE_USER_MAIL_ADDRESS = @Address OR EXCHANGE_USER_NAME = @Address)
            ORDER BY EXCHANGE_USER_ID
        BEGIN TRY
            INSERT INTO dbo.TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS, IS_EXCHANGE_USER_ID)
                VALUES (@ExchangeId, @Address, ISNULL(@Owner, 0))
            SET @SenderId = SCOPE_IDENTITY()
        END TRY
        BEGIN CATCH
            SELECT @SenderId = SENDER_ID FROM dbo.TOLVANE_TBL_SENDER_ADDRESS
                WHERE EXCHANGE_ID = @ExchangeId AND SENDER_ADDRESS = @Address
        END CATCH
    END
END
GO

CREATE PROCEDURE [dbo].[TolvaneGetHostId] @Host nvarchar(255), @HostId int OUTPUT
AS
BEGIN
    SET NOCOUNT ON
    SET @HostId = NULL
    SET @Host = ISNULL(@Host, N'')
    SELECT @HostId = HOST_ID FROM dbo.TOLVANE_TBL_HOST WHERE HOST_NAME = @Host
    IF @HostId IS NULL
    BEGIN
        BEGIN TRY
            INSERT INTO dbo.TOLVANE_TBL_HOST (HOST_NAME) VALUES (@Host)
            SET @HostId = SCOPE_IDENTITY()
        END TRY
        BEGIN CATCH
            SELECT @HostId = HOST_ID FROM dbo.TOLVANE_TBL_HOST WHERE HOST_NAME = @Host
        END CATCH
    END
END
GO

CREATE PROCEDURE [dbo].[TolvaneGetPathId] @Path nvarchar(1000), @PathId int OUTPUT
AS
BEGIN
    SET NOCOUNT ON
    SET @PathId = NULL
    SET @Path = ISNULL(@Path, N'')
    SELECT @PathId = PATH_ID FROM dbo.TOLVANE_TBL_PATH
        WHERE PATH_KEY = CAST(LEFT(@Path, 400) AS nvarchar(400)) AND PATH_NAME = @Path
    IF @PathId IS NULL
    BEGIN
        INSERT INTO dbo.TOLVANE_TBL_PATH (PATH_NAME) VALUES (@Path)
        SET @PathId = SCOPE_IDENTITY()
    END
END
GO

-- ---- insert procedures of the scan; the last argument is always the server's name ----------

CREATE PROCEDURE [dbo].[InsertMSGLogInfo]
    @ScanId int, @LogDate varchar(30), @LogTime varchar(30), @ClientHost varchar(255), @ServerHost varchar(255),
    @Recipient varchar(440), @EventId int, @MessageId varchar(255), @Priority int, @TotalBytes int,
    @RecipientCount int, @OriginationTime varchar(30), @Encryption int, @Subject nvarchar(1000),
    @Sender varchar(440), @ServerName varchar(255)
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @ExchangeId int, @RecipientId int, @SenderId int
    EXEC dbo.TolvaneGetExchangeId @ServerName, @ExchangeId OUTPUT
    EXEC dbo.TolvaneGetAddressId @ExchangeId, @Recipient, @RecipientId OUTPUT
    EXEC dbo.TolvaneGetAddressId @ExchangeId, @Sender, @SenderId OUTPUT
    -- A date or time that cannot be read stands for 1900-01-01, the "no time" of the reports.
    -- The scan sends its dates as digits ('yyyymmdd'), which every login language reads alike;
    -- the day is cut through style 112 both ways for the same reason.
    INSERT INTO dbo.TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE,
        SCAN_LOG_ENTRY_TIME, SCAN_LOG_CLIENT_HOST, SCAN_LOG_SERVER_HOST, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID,
        SCAN_LOG_MSG_ID, SCAN_LOG_PRIORITY, SCAN_LOG_TOTAL_BYTES, SCAN_LOG_RECIPIENT_COUNT,
        SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_ENCRYPTION, SCAN_LOG_SUBJECT, SCAN_LOG_SENDER_ADD_ID)
    VALUES (@ExchangeId, @ScanId,
        CONVERT(datetime, CONVERT(varchar(8), ISNULL(TRY_CONVERT(datetime, LTRIM(RTRIM(@LogDate))), '19000101'), 112), 112),
        CAST(CONVERT(varchar(8), ISNULL(TRY_CONVERT(datetime, LTRIM(RTRIM(@LogTime))), '19000101'), 108) AS datetime),
        @ClientHost, @ServerHost, @RecipientId, @EventId, ISNULL(@MessageId, ''), @Priority, @TotalBytes,
        @RecipientCount, ISNULL(TRY_CONVERT(datetime, LTRIM(RTRIM(@OriginationTime))), '19000101'), @Encryption,
        @Subject, @SenderId)
END
GO

-- The values of one web-mail request; when the scan could not read some fields the list is
-- shorter and its last value is still the server's name.
CREATE PROCEDURE [dbo].[InsertIISLog]
    @ScanId varchar(30), @UriStem nvarchar(1000) = NULL, @AccessDateTime varchar(30) = NULL,
    @ClientIp varchar(255) = NULL, @BytesRequested varchar(30) = NULL, @BytesSent varchar(30) = NULL,
    @Method varchar(255) = NULL, @ServerIp varchar(255) = NULL, @IisServerName nvarchar(255) = NULL,
    @ResourceName nvarchar(255) = NULL, @UserName nvarchar(440) = NULL, @ServerName varchar(255) = NULL
AS
BEGIN
    SET NOCOUNT ON
    IF @ServerName IS NULL
    BEGIN
        IF @UserName IS NOT NULL BEGIN SET @ServerName = @UserName SET @UserName = NULL END
        ELSE IF @ResourceName IS NOT NULL BEGIN SET @ServerName = @ResourceName SET @ResourceName = NULL END
        ELSE IF @IisServerName IS NOT NULL BEGIN SET @ServerName = @IisServerName SET @IisServerName = NULL END
        ELSE IF @ServerIp IS NOT NULL BEGIN SET @ServerName = @ServerIp SET @ServerIp = NULL END
        ELSE IF @Method IS NOT NULL BEGIN SET @ServerName = @Method SET @Method = NULL END
        ELSE IF @BytesSent IS NOT NULL BEGIN SET @ServerName = @BytesSent SET @BytesSent = NULL END
        ELSE IF @BytesRequested IS NOT NULL BEGIN SET @ServerName = @BytesRequested SET @BytesRequested = NULL END
        ELSE IF @ClientIp IS NOT NULL BEGIN SET @ServerName = @ClientIp SET @ClientIp = NULL END
        ELSE IF @AccessDateTime IS NOT NULL BEGIN SET @ServerName = @AccessDateTime SET @AccessDateTime = NULL END
        ELSE IF @UriStem IS NOT NULL BEGIN SET @ServerName = @UriStem SET @UriStem = NULL END
    END
    DECLARE @ExchangeId int, @ClientId int, @ServerId int, @PathId int, @UserId int
    EXEC dbo.TolvaneGetExchangeId @ServerName, @ExchangeId OUTPUT
    EXEC dbo.TolvaneGetHostId @ClientIp, @ClientId OUTPUT
    EXEC dbo.TolvaneGetHostId @ServerIp, @ServerId OUTPUT
    EXEC dbo.TolvaneGetPathId @UriStem, @PathId OUTPUT
    EXEC dbo.TolvaneGetAddressId @ExchangeId, @UserName, @UserId OUTPUT
    INSERT INTO dbo.TOLVANE_TBL_IIS_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, OWA_ACCESS_DATE_TIME, OWA_CLIENT_IP_ID,
        OWA_SERVER_IP_ID, OWA_USER_NAME_ID, OWA_ACCESS_URl_STEAM_ID, OWA_BYTE_REQUESTED, OWA_BYTE_SENT, OWA_METHOD,
        OWA_SERVER_NAME, OWA_RESOURCE_NAME)
    VALUES (@ExchangeId, ISNULL(TRY_CONVERT(int, @ScanId), 0),
        ISNULL(TRY_CONVERT(datetime, LTRIM(RTRIM(@AccessDateTime))), '19000101'), @ClientId, @ServerId, @UserId,
        @PathId, ISNULL(TRY_CONVERT(bigint, @BytesRequested), 0), ISNULL(TRY_CONVERT(bigint, @BytesSent), 0),
        ISNULL(@Method, ''), @IisServerName, @ResourceName)
END
GO

CREATE PROCEDURE [dbo].[InsertUserAddress]
    @UserName nvarchar(200), @MailAddress nvarchar(200), @IsGroup int, @ServerName varchar(255)
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @ExchangeId int, @UserId int
    EXEC dbo.TolvaneGetExchangeId @ServerName, @ExchangeId OUTPUT
    INSERT INTO dbo.TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME,
        EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS)
    VALUES (@ExchangeId, ISNULL(@UserName, N''), ISNULL(@MailAddress, N''), @IsGroup)
    SET @UserId = SCOPE_IDENTITY()
    -- Addresses seen before the user was known now belong to the user. A user stored by an
    -- earlier scan makes the INSERT fail and leaves no identity: the links made then stay.
    IF @UserId IS NOT NULL
        UPDATE dbo.TOLVANE_TBL_SENDER_ADDRESS SET IS_EXCHANGE_USER_ID = @UserId
            WHERE EXCHANGE_ID = @ExchangeId AND (SENDER_ADDRESS = @MailAddress OR SENDER_ADDRESS = @UserName)
END
GO

CREATE PROCEDURE [dbo].[InsertInfoStoreNameAndSize]
    @ScanId int, @StoreName nvarchar(200), @StorageGroup nvarchar(200), @StoreSize bigint, @StoreType int,
    @EdbSize bigint, @StmSize bigint, @ServerName varchar(255)
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @ExchangeId int
    EXEC dbo.TolvaneGetExchangeId @ServerName, @ExchangeId OUTPUT
    INSERT INTO dbo.TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO (EXCHANGE_ID, SCAN_ID, INFO_STORE_NAME,
        INFO_STORE_GROUP, INFO_STORE_SIZE, INFO_STORE_TYPE, INFO_STORE_EDBSIZE, INFO_STORE_STMSIZE)
    VALUES (@ExchangeId, @ScanId, ISNULL(@StoreName, N''), ISNULL(@StorageGroup, N''), @StoreSize, @StoreType,
        @EdbSize, @StmSize)
END
GO

CREATE PROCEDURE [dbo].[InsertInfoStoreSize]
    @ScanId int, @EdbTotal bigint, @StmTotal bigint, @ServerName varchar(255)
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @ExchangeId int
    EXEC dbo.TolvaneGetExchangeId @ServerName, @ExchangeId OUTPUT
    INSERT INTO dbo.TOLVANE_TBL_INFO_STORE_SIZE_INFO (EXCHANGE_ID, SCAN_ID, INFO_STORE_EDB_TOTAL, INFO_STORE_STM_TOTAL)
    VALUES (@ExchangeId, @ScanId, @EdbTotal, @StmTotal)
END
GO

CREATE PROCEDURE [dbo].[InsertMailBoxSize]
    @ScanId int, @MailboxName nvarchar(255), @MailboxSize bigint, @FolderCount bigint, @ServerName varchar(255)
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @ExchangeId int
    EXEC dbo.TolvaneGetExchangeId @ServerName, @ExchangeId OUTPUT
    INSERT INTO dbo.TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO (EXCHANGE_ID, SCAN_ID, MAIL_BOX_NAME, MAIL_BOX_SIZE,
        MAIL_BOX_FOLDER_COUNT)
    VALUES (@ExchangeId, @ScanId, ISNULL(@MailboxName, N''), @MailboxSize, @FolderCount)
END
GO

-- ---- traffic procedures --------------------------------------------------------------------
-- A period is either two empty texts (all dates) or a start and an end date text ('yyyymmdd
-- hh:mi:ss', which every login language reads alike); it covers whole days: from the start
-- day's 00:00:00.000 up to, not including, the day after the end day. The day is cut through
-- style 112 both ways, for the same reason.

CREATE FUNCTION [dbo].[TolvanePeriodStart] (@From varchar(30))
RETURNS datetime
AS
BEGIN
    IF LEN(ISNULL(@From, '')) = 0 RETURN NULL
    RETURN CONVERT(datetime, CONVERT(varchar(8), CAST(@From AS datetime), 112), 112)
END
GO

CREATE FUNCTION [dbo].[TolvanePeriodEnd] (@To varchar(30))
RETURNS datetime
AS
BEGIN
    IF LEN(ISNULL(@To, '')) = 0 RETURN NULL
    RETURN DATEADD(day, 1, CONVERT(datetime, CONVERT(varchar(8), CAST(@To AS datetime), 112), 112))
END
GO

-- The addresses of the user that owns either of two address ids (the first and the last that
-- TOLVANE_TBL_SENDER_ADDRESS lists for a user), and the two ids themselves when no user does.
CREATE FUNCTION [dbo].[TolvaneUserAddresses] (@FirstAddressId int, @LastAddressId int, @ExchangeId int)
RETURNS TABLE
AS
RETURN (
    SELECT A.SENDER_ID FROM dbo.TOLVANE_TBL_SENDER_ADDRESS A
    WHERE A.EXCHANGE_ID = @ExchangeId AND (A.SENDER_ID IN (@FirstAddressId, @LastAddressId)
       OR (A.IS_EXCHANGE_USER_ID > 0 AND A.IS_EXCHANGE_USER_ID IN (SELECT U.IS_EXCHANGE_USER_ID
           FROM dbo.TOLVANE_TBL_SENDER_ADDRESS U WHERE U.SENDER_ID IN (@FirstAddressId, @LastAddressId)
           AND U.EXCHANGE_ID = @ExchangeId)))
)
GO

-- The messages of one event from the users of one EXCHANGE_USER_ID to those of another.
CREATE PROCEDURE [dbo].[TolvaneTrafficBetween]
    @SenderUserId int, @RecipientUserId int, @ExchangeId int, @From varchar(30), @To varchar(30), @EventId int
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @Start datetime, @End datetime
    SET @Start = dbo.TolvanePeriodStart(@From)
    SET @End = dbo.TolvanePeriodEnd(@To)
    SELECT M.SCAN_LOG_ORIGINATION_TIME, M.SCAN_LOG_SUBJECT, M.SCAN_LOG_TOTAL_BYTES
    FROM dbo.TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M
    WHERE M.EXCHANGE_ID = @ExchangeId AND M.SCAN_LOG_EVENT_ID = @EventId AND @SenderUserId > 0 AND @RecipientUserId > 0
      AND M.SCAN_LOG_SENDER_ADD_ID IN (SELECT SENDER_ID FROM dbo.TOLVANE_TBL_SENDER_ADDRESS
            WHERE EXCHANGE_ID = @ExchangeId AND IS_EXCHANGE_USER_ID = @SenderUserId)
      AND M.SCAN_LOG_RECIP_ADD_ID IN (SELECT SENDER_ID FROM dbo.TOLVANE_TBL_SENDER_ADDRESS
            WHERE EXCHANGE_ID = @ExchangeId AND IS_EXCHANGE_USER_ID = @RecipientUserId)
      AND (@Start IS NULL OR M.SCAN_LOG_ORIGINATION_TIME >= @Start)
      AND (@End IS NULL OR M.SCAN_LOG_ORIGINATION_TIME < @End)
    ORDER BY M.SCAN_LOG_ORIGINATION_TIME
END
GO

-- The messages that the first user (an EXCHANGE_USER_ID) sent to the second.
CREATE PROCEDURE [dbo].[TrafficSentMail]
    @FirstUserId int, @SecondUserId int, @ExchangeId int, @From varchar(30), @To varchar(30)
AS
    EXEC dbo.TolvaneTrafficBetween @FirstUserId, @SecondUserId, @ExchangeId, @From, @To, 1027
GO

-- The messages that the first user received from the second.
CREATE PROCEDURE [dbo].[TrafficReceivedMail]
    @FirstUserId int, @SecondUserId int, @ExchangeId int, @From varchar(30), @To varchar(30)
AS
    EXEC dbo.TolvaneTrafficBetween @SecondUserId, @FirstUserId, @ExchangeId, @From, @To, 1028
GO

-- The four traffic-level procedures: message count and total size of one user's traffic with
-- the inside (@Inside 1) or the outside (0) of the organisation; the user's side is the sender
-- of event 1027 and the recipient of event 1028. Inside means that the other side's address
-- belongs to a user or group of the server.
CREATE PROCEDURE [dbo].[TolvaneTrafficLevel]
    @FirstAddressId int, @LastAddressId int, @ExchangeId int, @From varchar(30), @To varchar(30),
    @EventId int, @Inside int
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @Start datetime, @End datetime
    SET @Start = dbo.TolvanePeriodStart(@From)
    SET @End = dbo.TolvanePeriodEnd(@To)
    SELECT COUNT(M.SCAN_LOG_RECIP_ADD_ID), SUM(M.SCAN_LOG_TOTAL_BYTES)
    FROM dbo.TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M
    WHERE M.EXCHANGE_ID = @ExchangeId AND M.SCAN_LOG_EVENT_ID = @EventId
      AND (CASE WHEN @EventId = 1027 THEN M.SCAN_LOG_SENDER_ADD_ID ELSE M.SCAN_LOG_RECIP_ADD_ID END)
          IN (SELECT SENDER_ID FROM dbo.TolvaneUserAddresses(@FirstAddressId, @LastAddressId, @ExchangeId))
      AND (CASE WHEN ISNULL(dbo.IsInternetUser(CASE WHEN @EventId = 1027 THEN M.SCAN_LOG_RECIP_ADD_ID
               ELSE M.SCAN_LOG_SENDER_ADD_ID END, @ExchangeId), 0) > 0 THEN 1 ELSE 0 END) = @Inside
      AND (@Start IS NULL OR M.SCAN_LOG_ORIGINATION_TIME >= @Start)
      AND (@End IS NULL OR M.SCAN_LOG_ORIGINATION_TIME < @End)
END
GO

CREATE PROCEDURE [dbo].[SentMailWithin]
    @FirstAddressId int, @LastAddressId int, @ExchangeId int, @From varchar(30), @To varchar(30)
AS
    EXEC dbo.TolvaneTrafficLevel @FirstAddressId, @LastAddressId, @ExchangeId, @From, @To, 1027, 1
GO

CREATE PROCEDURE [dbo].[SentMailOutside]
    @FirstAddressId int, @LastAddressId int, @ExchangeId int, @From varchar(30), @To varchar(30)
AS
    EXEC dbo.TolvaneTrafficLevel @FirstAddressId, @LastAddressId, @ExchangeId, @From, @To, 1027, 0
GO

CREATE PROCEDURE [dbo].[ReciveMailWithin]
    @FirstAddressId int, @LastAddressId int, @ExchangeId int, @From varchar(30), @To varchar(30)
AS
    EXEC dbo.TolvaneTrafficLevel @FirstAddressId, @LastAddressId, @ExchangeId, @From, @To, 1028, 1
GO

CREATE PROCEDURE [dbo].[ReciveMailOutside]
    @FirstAddressId int, @LastAddressId int, @ExchangeId int, @From varchar(30), @To varchar(30)
AS
    EXEC dbo.TolvaneTrafficLevel @FirstAddressId, @LastAddressId, @ExchangeId, @From, @To, 1028, 0
GO
