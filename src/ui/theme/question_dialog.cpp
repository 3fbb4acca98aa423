/*
 * Builds a modal question and lets a coroutine wait for its answer. The constructor lays out the
 * texts and ties each button to a result code. ask() then names, sizes and opens the dialog, and
 * suspends until an answer comes or the dialog goes away.
 */
#include "ui/theme/question_dialog.h"

#include "async/dialog_answer.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentile::ui {

QuestionDialog::QuestionDialog(const QString &title, const QString &body, const std::vector<Answer> &answers,
                               QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    m_title = Theme::makeLabel(title, TextStyle::HeadlineSmall, Theme::colors().onSurface, this);
    m_body = Theme::makeLabel(body, TextStyle::BodyMedium, Theme::colors().onSurfaceVariant, this);
    for (QLabel *label : {m_title, m_body}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const Answer &answer : answers) {
        QPushButton *button = Theme::makeButton(answer.kind, answer.text, 0, this);
        button->setObjectName(answer.objectName);
        // Copied because the lambda runs at click time, when the answer list passed to the
        // constructor may be gone.
        const int result = answer.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
}

// The question is taken by value so that it lives in the coroutine's frame and does not depend on
// the caller's object across the suspension.
QCoro::Task<int> ask(QWidget *parent, Question question, std::function<void(QuestionDialog &)> opened)
{
    auto *dialog = new QuestionDialog(question.title, question.body, question.answers, parent);
    if (!question.objectName.isEmpty())
        dialog->setObjectName(question.objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (question.minimumWidth > 0)
        dialog->setMinimumWidth(question.minimumWidth);
    if (question.maximumWidth < QWIDGETSIZE_MAX)
        dialog->setMaximumWidth(question.maximumWidth);
    // Children come back in the order they were created, so the last button is the last answer.
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    switch (question.enter) {
    case Question::Enter::FocusedAnswer:
        break;
    case Question::Enter::Nothing:
        // Push buttons in a dialog are auto-default from the start, which lets Enter click one.
        for (QPushButton *button : buttons)
            button->setAutoDefault(false);
        break;
    case Question::Enter::LastAnswer:
        if (!buttons.isEmpty())
            buttons.back()->setDefault(true);
        break;
    }
    // Runs before open(), so names and sizes set here are in place when the dialog first shows.
    if (opened)
        opened(*dialog);
    // Returns at once, unlike exec(); the wait happens in the co_await below, without a nested
    // event loop.
    dialog->open();
    co_return co_await async::dialogAnswer(dialog, int(QDialog::Rejected));
}

} // namespace zentile::ui
