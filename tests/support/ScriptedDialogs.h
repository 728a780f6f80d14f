#pragma once

#include "platform/DialogService.h"

#include <QStringList>

#include <deque>
#include <utility>
#include <vector>

// A dialog service for tests: answers come from queues the test fills, and
// every message shown is recorded. An empty queue answers "cancel".
class ScriptedDialogs final : public DialogService {
public:
    void showMessage(const QString &text, const QString &caption) override;
    bool askOkCancel(const QString &text, const QString &caption) override;
    QStringList openFiles(const FileDialogRequest &request) override;
    QString saveFile(const FileDialogRequest &request) override;
    QString selectFolder(const QString &title, const QString &startFolder) override;
    QRect workArea(const QPoint &near) override;
    QRect screenArea(const QPoint &near) override;
    bool chooseFont(QFont &font, QColor &color) override;

    std::deque<bool> questionAnswers;
    std::deque<QStringList> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<QString> folderAnswers;
    QRect area{0, 0, 1920, 1040};   // the work area
    QRect screen{0, 0, 1920, 1080}; // the whole screen
    // Font dialog answers: the font and colour chosen; an empty queue cancels.
    std::deque<std::pair<QFont, QColor>> fontAnswers;

    QStringList messages;          // texts shown by showMessage
    QStringList questions;         // texts asked by askOkCancel
    std::vector<FileDialogRequest> fileRequests;
    std::vector<std::pair<QString, QString>> folderRequests; // (title, start folder)
    std::vector<std::pair<QFont, QColor>> fontRequests;      // the starting font and colour

    // Forgets every answer and record (done before each test).
    void reset() { *this = ScriptedDialogs(); }
};

// The scripted service the test main installed; it is reset before each test.
ScriptedDialogs &TestDialogs();
