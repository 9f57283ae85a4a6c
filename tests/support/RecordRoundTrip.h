#pragma once

// Round trips of records through their JSON coding.

#include "Base/Json.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

// Reads each text as a T, writes it and reads what was written: the written text must be the text
// read, byte for byte (key order, left-out keys, number and date forms), and both readings equal.
// The texts are therefore written as the program writes them: compact, keys in record order.
template <typename T>
void expectRecordRoundTrips(std::initializer_list<const char *> texts, Json::KeyStyle style)
{
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const T first = Json::decode<T>(QByteArray(text), style);
        const QByteArray written = Json::encode(first, style);
        EXPECT_EQ(written.toStdString(), std::string(text));
        EXPECT_TRUE(Json::decode<T>(written, style) == first);
    }
}
