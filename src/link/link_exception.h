#pragma once

#include <QString>

#include <exception>
#include <string>

namespace zentile::link {

// The failure of a link call: "not_linked", "timeout", "link_closed", or an error code sent
// by the phone.
// Its message is the text shown to the user.
class LinkException : public std::exception
{
public:
    explicit LinkException(QString code);

    QString code() const { return m_code; }
    // "No phone linked — scan the QR code first.", "The phone didn't answer in time." or
    // "Studio error: " followed by the code.
    QString message() const;
    // The message in UTF-8.
    const char *what() const noexcept override { return m_what.c_str(); }

    static QString messageFor(const QString &code);

private:
    QString m_code;
    std::string m_what;
};

} // namespace zentile::link
