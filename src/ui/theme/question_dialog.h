#pragma once

// A modal question in the studio's look: a title, a wrapped body, and the answers as a row of
// buttons on the right. Title and body are plain text (they may quote a layer's name). Each
// answer finishes the dialog with its result; Escape rejects it. Screens ask through ask().

#include "ui/theme/widget_factories.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QLabel;

namespace zentile::ui {

class QuestionDialog : public QDialog
{
public:
    struct Answer
    {
        QString text;
        QString objectName; // for tests and screen readers' tooling: "cancel", "push", …
        ButtonKind kind;
        int result; // what the dialog finishes with (QDialog::Rejected for a cancel)
    };

    QuestionDialog(const QString &title, const QString &body, const std::vector<Answer> &answers, QWidget *parent);

    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }

private:
    QLabel *m_title;
    QLabel *m_body;
};

// What ask() puts to the user.
struct Question
{
    // What Enter does while the question is open.
    enum class Enter {
        FocusedAnswer, // gives the focused answer, as in any dialog
        Nothing,       // answers nothing: the user must pick an answer
        LastAnswer,    // gives the last answer (the filled one) wherever the focus is
    };

    QString title;
    QString body;
    std::vector<QuestionDialog::Answer> answers;
    QString objectName; // the dialog's, for tests
    int minimumWidth = 0;
    int maximumWidth = QWIDGETSIZE_MAX;
    Enter enter = Enter::FocusedAnswer;
};

// Opens `question` over `parent`, modal to its window, and completes with the result of the
// answer given: QDialog::Rejected for Escape, for closing the dialog, and when the dialog
// goes without an answer (with its window, say). The dialog deletes itself once closed.
// `opened`, when given, sees the open dialog (to keep a handle on it, to name its parts).
QCoro::Task<int> ask(QWidget *parent, Question question, std::function<void(QuestionDialog &)> opened = {});

} // namespace zentile::ui
