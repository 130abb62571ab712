// The language guide (docs/language.md) shows Orv next to what the translator makes of it, in the
// mode each block names: ```sqf for what both modes write, ```sqf engine and ```sqf literal where
// they differ, ```error for the panic line a source fails with (in both modes alike), and ```sqf
// engine then ```error literal where engine mode reads on and literal mode fails. This test reads
// and translates each example in both modes, so the guide cannot drift from the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orv/base/failure.h"
#include "orv/base/output.h"
#include "orv/parser.h"
#include "orv/tokenizer.h"
#include "support/languageGuide.h"

namespace {

// The source read and translated in `mode`, as orvc (or, literal, orv) does.
std::string translate(const std::string& source, orv::SqfMode mode) {
  orv::NullOutput listings;
  orv::TokenList tokens = orv::Tokenize(source, listings, orv::TranslateOptions{mode});
  try {
    return orv::Parse(tokens, orv::TranslateOptions{mode});
  } catch (const orv::Failure& failure) {
    return std::string("panic: ") + failure.what() + "\n";
  }
}

TEST(LanguageGuide, EveryExampleTranslatesAsShownInEachMode) {
  orvtest::LanguageGuide guide = orvtest::languageGuide();
  ASSERT_EQ(guide.problem, "");
  bool sawBoth = false, sawDifferent = false, sawFailure = false, sawWider = false;
  for (const orvtest::GuideExample& example : guide.examples) {
    SCOPED_TRACE(std::string(orvtest::kLanguageGuide) + " line " +
                 std::to_string(example.source.line));
    std::string engine = translate(example.source.text, orv::SqfMode::Engine);
    std::string literal = translate(example.source.text, orv::SqfMode::Literal);
    std::vector<std::string> infos;
    for (const orvtest::FencedBlock& result : example.results) infos.push_back(result.info);
    if (infos == std::vector<std::string>{"sqf"}) {
      sawBoth = true;
      EXPECT_EQ(engine, example.results[0].text);
      EXPECT_EQ(literal, example.results[0].text);
    } else if (infos == std::vector<std::string>{"sqf engine", "sqf literal"}) {
      sawDifferent = true;
      EXPECT_EQ(engine, example.results[0].text);
      EXPECT_EQ(literal, example.results[1].text);
      EXPECT_NE(example.results[0].text, example.results[1].text)
          << "the same text in both modes belongs in one 'sqf' block";
    } else if (infos == std::vector<std::string>{"sqf engine", "error literal"}) {
      sawWider = true;
      EXPECT_EQ(engine, example.results[0].text);
      ASSERT_TRUE(example.results[1].text.starts_with("panic: ")) << example.results[1].text;
      EXPECT_EQ(literal, example.results[1].text);
    } else if (infos == std::vector<std::string>{"error"}) {
      sawFailure = true;
      ASSERT_TRUE(example.results[0].text.starts_with("panic: ")) << example.results[0].text;
      EXPECT_EQ(engine, example.results[0].text);
      EXPECT_EQ(literal, example.results[0].text);
    } else {
      ADD_FAILURE() << "an orv block must be followed by one 'sqf' block, by 'sqf engine' and "
                       "'sqf literal' or 'error literal', or by one 'error' block; it has "
                    << infos.size() << " blocks";
    }
  }
  EXPECT_TRUE(sawBoth) << "no example that both modes write alike";
  EXPECT_TRUE(sawDifferent) << "no example of an engine form";
  EXPECT_TRUE(sawFailure) << "no example of a failure";
  EXPECT_TRUE(sawWider) << "no example that only engine mode translates";
}

}  // namespace
