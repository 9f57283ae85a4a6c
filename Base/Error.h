#pragma once

#include <QString>
#include <exception>
#include <string>

// The common root of the program's errors: every one carries the sentence shown to the user.
class Error : public std::exception {
public:
    virtual QString description() const = 0;
    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

// An error that is nothing but its sentence.
class MessageError : public Error {
public:
    explicit MessageError(QString message) : m_message(std::move(message)) {}
    QString description() const override { return m_message; }
    QString message() const { return m_message; }
    bool operator==(const MessageError &other) const { return m_message == other.m_message; }

private:
    QString m_message;
};

// The sentence for any exception caught at the edge of a model: our own errors give their
// description, anything else its what() text.
QString describeError(const std::exception &error);
QString describeCurrentException();
