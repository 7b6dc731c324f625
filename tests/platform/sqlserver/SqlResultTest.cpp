// Which failure is a row stored already: the codes of the error say it, whatever its text.

#include "platform/sqlserver/SqlEngine.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlResult, ARowStoredAlreadyIsKnownByItsCodesWhateverTheText)
{
    using Kind = SqlResult::Kind;
    const struct
    {
        const char* text;
        const char* state;
        int native;
        Kind kind;
    } cases[] = {
        // A server that speaks German: the key is taken.
        {"Verletzung der PRIMARY KEY-Einschränkung 'PK_TOLVANE_TBL_HOST'. Ein doppelter Schlüssel kann in das "
         "Objekt 'dbo.TOLVANE_TBL_HOST' nicht eingefügt werden.",
         "23000", 2627, Kind::StoredAlready},
        {"Violation of PRIMARY KEY constraint 'PK_TOLVANE_TBL_HOST'.", "23000", 2627, Kind::StoredAlready},
        // The English words from somewhere else (a procedure's own error) are a failure.
        {"Violation of PRIMARY KEY constraint 'PK_TOLVANE_TBL_HOST'.", "42000", 50000, Kind::Failed},
        // A unique index that is not the key, a missing value, a lost connection.
        {"Cannot insert duplicate key row in object 'dbo.TOLVANE_TBL_HOST' with unique index 'UQ_TOLVANE_TBL_HOST_NAME'.",
         "23000", 2601, Kind::Failed},
        {"Cannot insert the value NULL into column 'HOST_NAME'.", "23000", 515, Kind::Failed},
        {"Communication link failure", "08S01", 2627, Kind::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SqlResult result = SqlResult::Of(SqlError(QString::fromUtf8(c.text), QString::fromLatin1(c.state), c.native));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.text, QString::fromUtf8(c.text));
        EXPECT_EQ(result.Succeeded(), c.kind != Kind::Failed);
    }
}

} // namespace
