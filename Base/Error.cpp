/*
 * Turns exceptions into sentences; what() keeps its text inside the object so the returned pointer
 * outlives the call.
 */
#include "Base/Error.h"

#include "Base/Async.h"

const char *Error::what() const noexcept
{
    try {
        m_what = description().toStdString();
    } catch (...) {
        return "error";
    }
    return m_what.c_str();
}

QString describeError(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

QString describeCurrentException()
{
    try {
        // Needs an exception being handled: a bare throw outside a handler calls std::terminate.
        throw;
    } catch (const std::exception &error) {
        return describeError(error);
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}
