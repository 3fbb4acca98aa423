#pragma once

// A modal question in the studio's look: a title, a wrapped body, and the answers as a row of
// buttons on the right. Title and body are plain text (they may quote a layer's name). Each
// answer finishes the dialog with its result; Escape rejects it.

#include "ui/theme/widget_factories.h"

#include <QDialog>
#include <QString>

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

} // namespace zentile::ui
