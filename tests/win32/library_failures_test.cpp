// The standard library's own failures, as the updater links them: thrown as
// std::exception with the library's text, its numbers written in.
#include <gtest/gtest.h>

#include <string>

namespace {

template <class Action>
std::string FailureText(Action action)
{
    try {
        action();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "(nothing thrown)";
}

TEST(LibraryFailuresTest, CarryTheLibrarysTextWithItsNumbers)
{
    const std::string text = "abc";
    EXPECT_EQ(FailureText([&] { (void)text.substr(5); }),
              "basic_string::substr: __pos (which is 5) > this->size() (which is 3)");
    EXPECT_EQ(FailureText([&] { (void)text.at(12345678); }),
              "basic_string::at: __n (which is 12345678) >= this->size() (which is 3)");
    EXPECT_EQ(FailureText([] { std::string().reserve(std::string().max_size() + 1); }),
              "basic_string::_M_create");
}

}  // namespace
