#include "platform/Application.h"

#include "platform/DialogService.h"
#include "platform/Error.h"

#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

QxApplication::QxApplication(int &argc, char **argv) : QApplication(argc, argv)
{
#if defined(__GLIBC__)
    // Pictures and frames of megabytes come and go with every slot. After the
    // first such block is freed, glibc would carve later ones from its heaps
    // (one per thread that frees them) and keep them when they go; a fixed
    // threshold maps each one on its own and hands it back at once.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    InstallFontSubstitutes();
    InstallChineseQtTexts();
}

bool QxApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ReportException(e);
    } catch (...) {
        Dialogs().showMessage(QStringLiteral("未知错误"), QStringLiteral("提示"));
    }
    return false;
}

void QxApplication::InstallFontSubstitutes()
{
    const QStringList candidates = {"WenQuanYi Zen Hei", "Noto Sans CJK SC", "Noto Serif CJK SC",
                                    "WenQuanYi Micro Hei"};
    const QStringList families = QFontDatabase::families();
    QString cjk;
    for (const QString &name : candidates)
        if (families.contains(name)) {
            cjk = name;
            break;
        }
    if (cjk.isEmpty())
        return;
    for (const char *face : {"宋体", "隶书", "微软雅黑", "SimSun", "Microsoft YaHei"})
        QFont::insertSubstitution(QString::fromUtf8(face), cjk);
}

void QxApplication::InstallChineseQtTexts()
{
    // The program speaks Chinese whatever the desktop's language; without the
    // translations package Qt's own texts stay English.
    auto *texts = new QTranslator(qApp);
    if (texts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(texts);
    else
        delete texts;
}

void ReportException(const std::exception &e)
{
    Dialogs().showMessage(ExceptionMessage(e), QStringLiteral("提示"));
}
