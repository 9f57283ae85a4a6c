/*
 * Checks how an HTTP status and a response body become a VeskError, and when two such errors are
 * equal. A table feeds errorFromResponse with usable details, blank ones, lists and bodies of the
 * wrong shape. Each row names the sentence the user should read, or null where the error must
 * equal VeskError::unauthorized().
 */
#include "ServiceClient/VeskError.h"

#include <gtest/gtest.h>

namespace {

TEST(VeskError, ErrorFromResponse)
{
    // Rows with a blank detail show the order of fallbacks: the 500 row skips two spaces and takes
    // "Busy" from message, while the 404 row has no message and gets the sentence for its status.
    // Spaces and tabs count as blank, but the newline in the 418 row is kept, and "  Busy  " keeps
    // its padding.
    struct Case {
        int status;
        const char *body;
        const char *expected; // nullptr: unauthorized
    } cases[] = {
        {401, R"({"detail":"Token expired"})", nullptr},
        {404, R"({"detail":"Document not found"})", "Document not found"},
        {409, R"({"detail":"  Busy  "})", "  Busy  "},
        {500, R"({"detail":"  ","message":"Busy"})", "Busy"},
        {404, R"({"detail":" \t "})", "That part of the pond does not exist"},
        {418, R"({"detail":"\n"})", "\n"},
        {422, R"({"detail":[{"msg":"field required"},{"msg":"value is not a valid integer"}]})",
         "field required; value is not a valid integer"},
        {422, R"({"detail":["a","b"]})", "a; b"},
        {422, R"({"detail":[{"loc":"x"},7]})", R"({"loc":"x"}; 7)"},
        {404, R"({"detail":[]})", "That part of the pond does not exist"},
        {413, "", "Too big for the vesk to swallow"},
        {415, "[1,2]", "The vesk cannot chew this file type"},
        {500, "<html>oops</html>", "Request failed (500)"},
        {502, "\"text\"", "The vesk could not reach its pond just now. Please try again."},
        {503, "{}", "The pond is temporarily closed"},
        {504, "{}", "The vesk took too long to chew this (its GPU may be waking up). Please try again in a minute."},
        {300, "", "Request failed (300)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        const VeskError error = errorFromResponse(c.status, QByteArray(c.body));
        // A 401 ignores the body, so "Token expired" must not reach the description.
        if (!c.expected) {
            EXPECT_EQ(error, VeskError::unauthorized());
            EXPECT_EQ(error.description(),
                      "The vesk does not recognise this computer any more. Please sign in again.");
            continue;
        }
        EXPECT_EQ(error.kind(), VeskError::Kind::http);
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.description(), QString::fromUtf8(c.expected));
    }
}

TEST(VeskError, EqualityAndSentences)
{
    EXPECT_EQ(VeskError::offline(), VeskError::offline());
    EXPECT_NE(VeskError::http(500, "a"), VeskError::http(500, "b"));
    EXPECT_NE(VeskError::http(500, "a"), VeskError::http(502, "a"));
    EXPECT_EQ(VeskError::offline().description(), "Could not reach the pond. Check your connection.");
    EXPECT_EQ(VeskError::badResponse("No response").description(), "No response");
}

} // namespace
