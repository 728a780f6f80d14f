/*
 * Tests the dialog service's filter handling and its built-in Qt dialogs. The filter helpers turn
 * pipe-separated "name|patterns" filters into Qt filter strings and pick a default extension from
 * the chosen entry. The helpers below swap in the built-in service with
 * InstallDialogService(nullptr), drive the modal dialog from a zero-delay timer, and then put the
 * scripted service back.
 */
#include "platform/DialogService.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(QtFileFilter, ConvertsPipeSeparatedFilters)
{
    const QString filter = QStringLiteral("图片|*.jpg;*.png|所有文件|*.*");
    // Pairs become "name (patterns)" joined by ";;", semicolons inside a pattern list become
    // spaces, and *.* becomes *.
    EXPECT_EQ(QtFileFilter(filter), QStringLiteral("图片 (*.jpg *.png);;所有文件 (*)"));
    // Entries are counted from 1, so index 2 is the second pair and index 3 is past the end,
    // giving an empty string.
    EXPECT_EQ(QtFileFilterEntry(filter, 2), QStringLiteral("所有文件 (*)"));
    EXPECT_EQ(QtFileFilterEntry(filter, 3), QString());
    EXPECT_EQ(QtFileFilter(QString()), QString());
}

TEST(FilterDefaultExtension, TheChosenEntrysOwnTypeElseTheDefault)
{
    const QString video = QStringLiteral("*.mp4|*.mp4|*.flv|*.flv|*.3gp|*.3gp");
    const QString mixed = QStringLiteral("音频(*.mp3;*.wav)|*.mp3;*.wav|所有文件|*.*|GIF Image (*.gif)|*.gif|其他|*.t?f");
    struct Case {
        const QString &filter;
        int index;
        const char *expected;
    };
    // Only an entry whose pattern is a single plain *.ext gives its own extension. Multiple
    // patterns, *.*, wildcards such as *.t?f, index 0 and indexes past the end all fall back to
    // the default.
    for (const Case &c : {Case{video, 1, "mp4"}, Case{video, 2, "flv"}, Case{video, 3, "3gp"},
                          Case{video, 4, "def"}, Case{video, 0, "def"}, Case{mixed, 1, "def"},
                          Case{mixed, 2, "def"}, Case{mixed, 3, "gif"}, Case{mixed, 4, "def"}})
        EXPECT_EQ(FilterDefaultExtension(c.filter, c.index, QStringLiteral("def")), QString::fromLatin1(c.expected))
            << c.index;
}

namespace {

// Runs the built-in save dialog: picks filter entry `entry` (0-based) as the
// user would, types `typed` as the name and confirms.
QString runSaveDialog(const FileDialogRequest &request, int entry, const QString &typed)
{
    // The scripted service is kept so it can be reinstalled after the real dialog closes.
    auto scripted = InstallDialogService(nullptr);
    // The zero-delay timer fires only once the modal dialog's own event loop is running, so the
    // dialog is the active modal widget by then.
    QTimer::singleShot(0, [entry, typed] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(name, nullptr);
        types->setCurrentIndex(entry);
        // Both signals are emitted as a user's pick would emit them, since setCurrentIndex alone
        // does not emit them.
        emit types->activated(entry);
        emit types->textActivated(types->itemText(entry));
        name->setText(typed);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const QString chosen = Dialogs().saveFile(request);
    InstallDialogService(std::move(scripted));
    return chosen;
}

} // namespace

TEST(SaveDialog, ANameTypedWithoutExtensionTakesTheChosenTypes)
{
    TempDir dir;
    FileDialogRequest request;
    request.filter = QStringLiteral("*.mp4|*.mp4|*.flv|*.flv|*.swf|*.swf|所有文件|*.*");
    request.defaultExt = QStringLiteral("mp4");
    request.initialFolder = dir.path();
    struct Case {
        int entry;
        const char *typed;
        const char *expected;
    };
    // Combo entries count from 0: entry 1 is flv and entry 3 is the all-files entry, which falls
    // back to the default mp4. A name that already has an extension keeps it.
    for (const Case &c : {Case{1, "show", "show.flv"}, Case{2, "show", "show.swf"}, Case{0, "show", "show.mp4"},
                          Case{3, "show", "show.mp4"}, Case{1, "show.avi", "show.avi"}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(runSaveDialog(request, c.entry, QString::fromLatin1(c.typed)), dir.file(QString::fromLatin1(c.expected)));
    }
}

namespace {

// The width of the built-in message box showing `text` under `caption`.
int messageBoxWidth(const QString &text, const QString &caption, bool question)
{
    auto scripted = InstallDialogService(nullptr);
    int width = 0;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->frameGeometry().width();
        // The Ok button closes both the message box and the question, so one script serves both
        // kinds.
        box->button(QMessageBox::Ok)->click();
    });
    if (question)
        Dialogs().askOkCancel(text, caption);
    else
        Dialogs().showMessage(text, caption);
    InstallDialogService(std::move(scripted));
    return width;
}

} // namespace

TEST(MessageBox, IsWideEnoughForItsCaptionBesideTheTitleBarButtons)
{
    // A title bar holds the caption beside the window's icon and its three
    // buttons, each some 24 pixels wide on common desktops.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const QString longCaption = QStringLiteral("提示:这是一个比消息本身长得多的标题");
    for (const QString &caption : {QStringLiteral("提示"), longCaption})
        for (bool question : {false, true}) {
            SCOPED_TRACE(caption.toStdString());
            const int width = messageBoxWidth(QStringLiteral("生成完毕!"), caption, question);
            // The caption is measured in a bold font, plus room for four 24-pixel items beside it
            // in the title bar: the icon and three buttons.
            EXPECT_GE(width, metrics.horizontalAdvance(caption) + 4 * 24);
        }
}
