#include <gtest/gtest.h>

#include "startup/startup.h"

namespace tavrin {
namespace {

TEST(CommandLine, SwitchLetterAndNumericArgument) {
  struct Case {
    const char* text;
    char letter;
    const char* numeric;
  };
  const Case cases[] = {
      {"/s", 'S', ""},         {"/S", 'S', ""},           {"-s", 'S', ""},         {"xs", 'S', ""},
      {"", 0, ""},             {"s", 0, ""},              {"/", 0, ""},            {"/p 1234", 'P', "1234"},
      {"/p:1234", 'P', "1234"}, {"/p", 'P', ""},          {"/p ", 'P', ""},        {"/p abc", 'P', "abc"},
      {"/c:1234", 'C', "1234"}, {"/a 77 ", 'A', "77 "},   {"/x", 'X', ""},         {"/1", '1', ""},
      {"/pp1234", 'P', "1234"},
  };
  for (const Case& c : cases) {
    const CommandLine cl = ParseCommandLine(c.text);
    EXPECT_EQ(cl.argumentText, c.text);
    EXPECT_EQ(cl.switchLetter, c.letter) << '"' << c.text << '"';
    EXPECT_EQ(cl.numericArgument, c.numeric) << '"' << c.text << '"';
  }
}

TEST(CommandLine, CountsTwoByteCharactersAsOne) {
  // "あs 12": the first character is two bytes, so the switch letter is the "s" after it and the
  // numeric argument starts after the blank.
  const CommandLine a = ParseCommandLine("\x82\xa0s 12");
  EXPECT_EQ(a.switchLetter, 'S');
  EXPECT_EQ(a.numericArgument, "12");
  // "/選": a two-byte second character whose trail byte is an "I"; it is no mode letter.
  const CommandLine b = ParseCommandLine("/\x91\x49");
  EXPECT_NE(b.switchLetter, 'I');
  EXPECT_NE(b.switchLetter, 0);
  EXPECT_EQ(b.numericArgument, "");
}

TEST(CommandLine, PreviewParentIsLenientAndRoundsIntoThirtyTwoBits) {
  struct Case {
    const char* text;
    int32_t parent;
  };
  const Case cases[] = {{"1234", 1234},        {"  1234", 1234},    {"1234abc", 1234},  {"abc", 0},
                        {"", 0},               {"12.5", 12},        {"13.5", 14},       {"-7", -7},
                        {"2147483647", 2147483647}, {"2147483648", 0}, {"99999999999", 0}, {"1e3", 1000}};
  for (const Case& c : cases) EXPECT_EQ(PreviewParentFromArgument(c.text), c.parent) << c.text;
}

}  // namespace
}  // namespace tavrin
