/*
 * Answers each dialog call from the front of its own queue after recording what was asked, and
 * gives a cancel answer (false or empty) once that queue is drained. TestDialogs finds the
 * installed service and insists it is this scripted one.
 */
#include "support/ScriptedDialogs.h"

#include <stdexcept>
#include <tuple>

void ScriptedDialogs::showMessage(const QString &text, const QString &)
{
    messages << text;
}

bool ScriptedDialogs::askOkCancel(const QString &text, const QString &)
{
    questions << text;
    // An unscripted question counts as Cancel; its text is recorded first, so a test still sees
    // that it was asked.
    if (questionAnswers.empty())
        return false;
    const bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

QStringList ScriptedDialogs::openFiles(const FileDialogRequest &request)
{
    fileRequests.push_back(request);
    if (openAnswers.empty())
        return {};
    QStringList answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::saveFile(const FileDialogRequest &request)
{
    fileRequests.push_back(request);
    if (saveAnswers.empty())
        return {};
    QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::selectFolder(const QString &title, const QString &startFolder)
{
    folderRequests.emplace_back(title, startFolder);
    if (folderAnswers.empty())
        return {};
    QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

QRect ScriptedDialogs::workArea(const QPoint &)
{
    return area;
}

QRect ScriptedDialogs::screenArea(const QPoint &)
{
    return screen;
}

bool ScriptedDialogs::chooseFont(QFont &font, QColor &color)
{
    // The starting font and colour are recorded before the answer overwrites them, so fontRequests
    // keeps what the dialog opened with.
    fontRequests.emplace_back(font, color);
    if (fontAnswers.empty())
        return false;
    std::tie(font, color) = fontAnswers.front();
    fontAnswers.pop_front();
    return true;
}

ScriptedDialogs &TestDialogs()
{
    // dynamic_cast gives null when another service is installed, and the throw turns that into a
    // plain test error.
    auto *service = dynamic_cast<ScriptedDialogs *>(&Dialogs());
    if (!service)
        throw std::logic_error("the scripted dialog service is not installed");
    return *service;
}
