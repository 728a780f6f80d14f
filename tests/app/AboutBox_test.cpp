/*
 * Checks Tf_about's fixed title and size, that each show() rewrites both labels whatever they
 * held, and that clicking BitBtn1 ends exec() with result 1.
 */
#include "app/AboutBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(AboutBox, EveryShowSetsTitleAndVersion)
{
    Tf_about about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于......"));
    EXPECT_EQ(about.size(), QSize(417, 232));
    for (int round = 0; round < 2; ++round) {
        about.Label1->setText(QStringLiteral("stored caption"));
        about.Label2->setText(QStringLiteral("stored version"));
        about.show();
        EXPECT_EQ(about.Label1->text(), QStringLiteral("青禾photoreel转换器"));
        EXPECT_EQ(about.Label2->text(), QStringLiteral("(Ver1.20 2017-07-11)"));
        about.hide();
    }
}

TEST(AboutBox, ExitButtonEndsTheModalLoopWithResultOne)
{
    Tf_about about;
    EXPECT_EQ(about.BitBtn1->text(), QStringLiteral("退出"));
    EXPECT_EQ(about.BitBtn1->geometry(), QRect(331, 193, 71, 25));
    // The zero-delay timer fires only once exec() runs its loop, so the click lands inside the
    // modal loop.
    QTimer::singleShot(0, &about, [&] { about.BitBtn1->click(); });
    EXPECT_EQ(about.exec(), 1);
}
