#include "platform/DialogService.h"

#include <gtest/gtest.h>

TEST(QtFileFilter, ConvertsPipeSeparatedFilters)
{
    const QString filter = QStringLiteral("图片|*.jpg;*.png|所有文件|*.*");
    EXPECT_EQ(QtFileFilter(filter), QStringLiteral("图片 (*.jpg *.png);;所有文件 (*)"));
    EXPECT_EQ(QtFileFilterEntry(filter, 2), QStringLiteral("所有文件 (*)"));
    EXPECT_EQ(QtFileFilterEntry(filter, 3), QString());
    EXPECT_EQ(QtFileFilter(QString()), QString());
}
