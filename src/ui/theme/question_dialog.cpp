#include "ui/theme/question_dialog.h"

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
        const int result = answer.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
}

} // namespace zentile::ui
