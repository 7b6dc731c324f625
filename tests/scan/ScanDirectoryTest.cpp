// The scan's group listing over the directory's offline backend (the LDIF fixture).
#include "scan/ScanServices.h"

#include <gtest/gtest.h>

TEST(ScanDirectory, MailEnabledGroupsWithTheirAddresses)
{
    QStringList mails;
    QStringList names;
    ASSERT_TRUE(EnumerateDirectoryGroups(QStringLiteral(TSN_LDIF_FIXTURE), QString(), QString(), mails, names));
    EXPECT_EQ(mails, (QStringList{"allstaff@tolvane.test", "sales@tolvane.test", "empty@tolvane.test"}));
    EXPECT_EQ(names, (QStringList{"All Staff", "Sales Team", "Empty Group"})); // Local Admins has no mail

    QStringList none;
    EXPECT_FALSE(EnumerateDirectoryGroups(QStringLiteral("/nonexistent/dir.ldif"), "u", "", none, none));
    EXPECT_TRUE(none.isEmpty());
}
