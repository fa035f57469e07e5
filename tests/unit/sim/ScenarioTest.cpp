/*
 * Checks how scenario text and files become a bank of cards, and the exact words of the errors
 * when they do not. Loading gives an empty string on success; an error in the text comes back as
 * one line made of the source's name, the line number and the reason, which the tables compare
 * whole. The good scenarios are then checked from outside, through card queries and waits. The
 * fixture loads nothing by itself, so a test depends on what it loads.
 */
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/Query.h"
#include "tests/unit/sim/SimTest.h"

namespace {

class ScenarioTest : public SimTest {};

// The name and base QueryCardInfo reports for a card.
std::string NameAndBase(int card) {
  const CardInfo info = QueryCardInfoOf(card);
  if (!info.answered) return "failed";
  char text[96];
  std::snprintf(text, sizeof text, "%s@%X", info.name.c_str(), info.base);
  return text;
}

TEST_F(ScenarioTest, ABadScenarioGivesOneLineNamingItsPlaceAndAnEmptyBank) {
  const std::string card = "[[card]]\ndevice_id = 0x1234\nbase = 0x280\n";
  const std::string kNotAscii =
      "a character outside ASCII is allowed only in a comment or in a one-line string set as a "
      "value (name = \"...\")";
  struct Case {
    // Held as a std::string because the last case contains two NUL bytes, at which a plain literal
    // would be cut. Its length of 23 is 20 characters up to the 'r', the two NULs and the newline.
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"reboot_succeeds = true\nport_driver_missing =\n",
       "bad.toml:2: a setting has no value after its '='"},
      {"speed = 3\n", "bad.toml:1: unknown key 'speed'"},
      {"port_driver_missing = 1\n", "bad.toml:1: 'port_driver_missing' must be true or false"},
      {"reboot_succeeds = \"yes\"\n", "bad.toml:1: 'reboot_succeeds' must be true or false"},
      {"[card]\ndevice_id = 1\n", "bad.toml:1: 'card' must be an array of tables ([[card]])"},
      {"[[card]]\nbase = 0x280\n", "bad.toml:1: the card needs a 'device_id'"},
      {"\n[[card]]\ndevice_id = 0x1234\n", "bad.toml:2: the card needs a 'base'"},
      {card + "colour = 3\n", "bad.toml:4: unknown key 'colour'"},
      {card + "[[card]]\ndevice_id = 0x7A10\nbase = 0x280\n",
       "bad.toml:6: two cards at base 0x280"},
      {"[[card]]\ndevice_id = \"7A10\"\nbase = 0x280\n",
       "bad.toml:2: 'device_id' must be an integer"},
      {"[[card]]\ndevice_id = -1\nbase = 0x280\n",
       "bad.toml:2: 'device_id' is outside 0..0xFFFFFFFF"},
      {"[[card]]\ndevice_id = 1\nbase = 0x100000000\n",
       "bad.toml:3: 'base' is outside 0..0xFFFFFFFF"},
      {card + "name = 5\n", "bad.toml:4: 'name' must be a string"},
      {card + "query_fails = 0\n", "bad.toml:4: 'query_fails' must be true or false"},
      {card + "irq_period_ms = -1\n", "bad.toml:4: 'irq_period_ms' is outside 0..2147483647"},
      {card + "irq_period_ms = 1.5\n", "bad.toml:4: 'irq_period_ms' must be an integer"},
      {card + "temperature = \"warm\"\n", "bad.toml:4: 'temperature' must be a number"},
      {card + "status = 0x100000000\n", "bad.toml:4: 'status' is outside 0..0xFFFFFFFF"},
      {card + "cos_groups = 2\n", "bad.toml:4: 'cos_groups' needs a change-of-state device ID"},
      {card + "input_period_ms = 100\n",
       "bad.toml:4: 'input_period_ms' needs a change-of-state device ID"},
      {card + "inputs = [1, 2, 3]\n",
       "bad.toml:4: 'inputs' holds 3 bytes; this card has 0 (3 per change-of-state group)"},
      {"[[card]]\ndevice_id = 0x7A10\nbase = 0x2A0\ncos_groups = 0\n",
       "bad.toml:4: 'cos_groups' is outside 1..255"},
      {"[[card]]\ndevice_id = 0x7A10\nbase = 0x2A0\ninputs = [1, 2]\n",
       "bad.toml:4: 'inputs' holds 2 bytes; this card has 3 (3 per change-of-state group)"},
      {"[[card]]\ndevice_id = 0x7A20\nbase = 0x2A0\ncos_groups = 1\ninputs = [1, 2, 3, 4, 5, 6]\n",
       "bad.toml:5: 'inputs' holds 6 bytes; this card has 3 (3 per change-of-state group)"},
      {"[[card]]\ndevice_id = 0x7A10\nbase = 0x2A0\ninputs = [1,\n  256,\n  3]\n",
       "bad.toml:5: input byte 256 is outside 0..255"},
      {"[[card]]\ndevice_id = 0x7A10\nbase = 0x2A0\ninputs = [1, \"2\", 3]\n",
       "bad.toml:4: 'inputs' must hold integers"},
      {"[[card]]\ndevice_id = 0x7A10\nbase = 0x2A0\ninputs = 7\n",
       "bad.toml:4: 'inputs' must be an array of bytes"},
      {card + "fail_wait_nth = 0\nfail_wait_error = 31\n",
       "bad.toml:4: 'fail_wait_nth' is outside 1..0xFFFFFFFF"},
      {card + "fail_wait_nth = 2\nfail_wait_error = 0x100000000\n",
       "bad.toml:5: 'fail_wait_error' is outside 1..0xFFFFFFFF"},
      {card + "fail_wait_nth = 2\n", "bad.toml:4: 'fail_wait_nth' needs a 'fail_wait_error'"},
      {card + "name = \"x\"\nfail_wait_error = 995\n",
       "bad.toml:5: 'fail_wait_error' needs a 'fail_wait_nth'"},
      {card + "wait_delay_ms = -5\n", "bad.toml:4: 'wait_delay_ms' is outside 0..2147483647"},
      {card + "wait_delay_ms = true\n", "bad.toml:4: 'wait_delay_ms' must be an integer"},
      {"a = 1\n\xC3\xA9 = 1\n", "bad.toml:2: " + kNotAscii},
      {card + "name = \"Caf\xC3\xA9\" \xC2\xA0\n", "bad.toml:4: " + kNotAscii},
      // The parser tests such a character for a blank in keys and in multi-line strings.
      {"\"\xC3\xA9\" = 1\n", "bad.toml:1: " + kNotAscii},
      {"[a]\n['\xC3\xA9']\n", "bad.toml:2: " + kNotAscii},
      {"a = { \"\xC3\xA9\" = 1 }\n", "bad.toml:1: " + kNotAscii},
      {"a = [\"\xC3\xA9\"]\n", "bad.toml:1: " + kNotAscii},
      {card + "name = \"\"\"Caf\\\n  \xC3\xA9\"\"\"\n", "bad.toml:5: " + kNotAscii},
      {card + "name = \'\'\'Caf\xC3\xA9\'\'\'\n", "bad.toml:4: " + kNotAscii},
      // The parser scans a bare value on up to a blank, into a string after it.
      {"x = 0b0\x01=\"\xC5\x99\"\n", "bad.toml:1: " + kNotAscii},
      {"x = [ =\"\xC5\x99\"]\n", "bad.toml:1: " + kNotAscii},
      {card + "name = \"\"\"a\"\"\"\"\xC5\x99\"\n", "bad.toml:4: " + kNotAscii},
      {std::string("reboot_succeeds = tr\0\0\n", 23),
       "bad.toml:1: a value is none of a number, a quoted string, true, false or an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A full bank is loaded before the bad text, so that zero cards afterwards proves the failed
    // load emptied the bank and not that it was empty all along.
    Load(kMixedBank);
    EXPECT_EQ(cardsim::LoadScenarioText(c.text, "bad.toml"), c.error);
    EXPECT_EQ(GetNumCards(), 0U);
  }
}

TEST_F(ScenarioTest, ASyntaxErrorIsToldInPlainWordsAtItsLine) {
  const std::string card = "[[card]]\ndevice_id = 0x7A10\nbase = 0x2A0\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {card + "name = \"COS\n",
       "bad.toml:4: a string is not closed on its line: its closing '\"' is missing"},
      {card + "name = 'COS\n",
       "bad.toml:4: a string is not closed on its line: its closing \"'\" is missing"},
      {card + "name = \"\"\"COS\n",
       "bad.toml:4: a string is not closed: the file ends before its closing quote"},
      {card + "name = \"C\\OS\"\n",
       "bad.toml:4: a string holds the unknown escape '\\O' (a backslash is written \\\\)"},
      {card + "inputs = [1, 2, 3\nname = \"COS\"\n",
       "bad.toml:5: an array is not closed: a ']' (or a ',' between its values) is missing "
       "before 'n'"},
      {card + "inputs = [1, 2, 3",
       "bad.toml:4: an array is not closed: the file ends before its closing ']'"},
      {card + "inputs = [1, , 3]\n",
       "bad.toml:4: an array has a ',' too many or a value missing, before a ','"},
      {"[[card]\ndevice_id = 0x7A10\n",
       "bad.toml:1: a table header is not closed: a ']' is missing"},
      {card + "base = 0x2C0\n", "bad.toml:4: 'base' is set twice"},
      {card + "[card]\n", "bad.toml:4: 'card' is already an array of tables ([[...]])"},
      {card + "base 0x2C0\n",
       "bad.toml:4: a setting's name is not followed by '=' (a name with spaces needs quotes)"},
      {card + "name = \"COS\" 2\n",
       "bad.toml:4: the line goes on after its value, at '2': one setting a line"},
      {card + "status = 99999999999999999999\n",
       "bad.toml:4: the number '99999999999999999999' is too large"},
      {card + "status = 0x\n", "bad.toml:4: a number is incomplete, at the end of the line"},
      {card + "status = five\n",
       "bad.toml:4: a value is none of a number, a quoted string, true, false or an array"},
      {card + "query_fails = yes\n",
       "bad.toml:4: a value is none of a number, a quoted string, true, false or an array"},
      {card + "= 5\n",
       "bad.toml:4: a line is neither a setting (name = value), a [table] nor a comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cardsim::LoadScenarioText(c.text, "bad.toml"), c.error);
  }
}

TEST_F(ScenarioTest, ANameWrittenInUtf8ReadsAsItsEscapeDoes) {
  const std::string card = "[[card]]\ndevice_id = 0x1234\nbase = 0x280\n";
  ASSERT_EQ(cardsim::LoadScenarioText(card + "name = \"Caf\\u00E9\"\n"), "");
  // Kept as the yardstick for the other spellings, since the test does not fix which bytes stand
  // for the accented letter. The last check merely asks that something follows "Caf", so that a
  // dropped letter cannot pass as equal.
  const std::string escaped = QueryCardInfoOf(0).name;
  // The comment line holds the same character, to show that raw UTF-8 there does not stop the
  // load.
  ASSERT_EQ(cardsim::LoadScenarioText("# caf\xC3\xA9\n" + card + "name = \"Caf\xC3\xA9\"\n"), "");
  EXPECT_EQ(QueryCardInfoOf(0).name, escaped);
  // Single-quoted TOML strings have no escapes, so raw UTF-8 is the one way to write the letter in
  // this form.
  ASSERT_EQ(cardsim::LoadScenarioText(card + "name = 'Caf\xC3\xA9'\n"), "");
  EXPECT_EQ(QueryCardInfoOf(0).name, escaped);
  EXPECT_TRUE(escaped.starts_with("Caf") && escaped.size() > 3) << escaped;
}

TEST_F(ScenarioTest, AnErrorTooLongForTheBufferIsCutAndTerminated) {
  // Eight bytes hold seven characters and the terminator, so a message that begins "bad.toml:1:"
  // is cut to "bad.tom".
  char error[8];
  // The 5 is the length of the text, passed apart from it. The call still reports failure with 0,
  // however little of the message fits.
  EXPECT_EQ(cardsim_load_scenario_text("x = 1", 5, "bad.toml", error, sizeof error), 0);
  EXPECT_EQ(std::string(error), "bad.tom");
}

TEST_F(ScenarioTest, AFileThatCannotBeReadSaysWhy) {
  const std::string missing = ::testing::TempDir() + "no-such-scenario.toml";
  // No line number follows the path here: the file could not be opened, so there is no line to
  // blame.
  EXPECT_EQ(cardsim::LoadScenarioFile(missing),
            missing + ": cannot read the file (No such file or directory)");
  // The temporary folder itself serves as a path that exists but is not a regular file.
  EXPECT_EQ(cardsim::LoadScenarioFile(::testing::TempDir()),
            ::testing::TempDir() +
                ": not a regular file; a scenario or a recording is a file, never a device, a "
                "folder or a pipe");
  EXPECT_EQ(GetNumCards(), 0U);
}

TEST_F(ScenarioTest, AFileNamesItselfInItsErrors) {
  const std::string path = ::testing::TempDir() + "cardsim-bad-scenario.toml";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("[[card]]\ndevice_id = 0x7B00\nbase = 0x300\nsattus = 5\n", file);
  // Closed before the load, because the text may still sit in the stream's buffer until then.
  std::fclose(file);
  EXPECT_EQ(cardsim::LoadScenarioFile(path), path + ":4: unknown key 'sattus'");
  std::remove(path.c_str());
}

TEST_F(ScenarioTest, TheSampleScenarioLoads) {
  ASSERT_EQ(cardsim::LoadScenarioFile(CARDSIM_SAMPLE_SCENARIO), "");
  ASSERT_EQ(GetNumCards(), 5U);
  EXPECT_EQ(NameAndBase(0), "Generic Card@280");
  EXPECT_EQ(NameAndBase(2), "COS Card (3 groups)@2C0");
  // The fifth card is counted by GetNumCards although its query is not answered, so code that
  // walks the bank must be ready for a card it cannot describe.
  EXPECT_EQ(NameAndBase(4), "failed");
  // Its three-group card takes nine bytes.
  const std::uint8_t inputs[9] = {};
  std::uint8_t data[9];
  BlockingCall wait(2, [&] { return COSWaitForIRQ(2, 3, data); });
  ASSERT_TRUE(WaitUntilPending(2));
  EXPECT_EQ(cardsim_set_inputs(2, inputs, sizeof inputs), 1);
  EXPECT_EQ(wait.Get().value, 1U);
}

TEST_F(ScenarioTest, TheDemoBankHasOneLiveCardOfEachKind) {
  // This does not go through Load, so the fixture's clock is not restarted. The times below are
  // therefore taken from the bank itself.
  cardsim_load_demo_bank();
  ASSERT_EQ(GetNumCards(), 4U);
  EXPECT_EQ(NameAndBase(0), "Generic Card@280");
  EXPECT_EQ(NameAndBase(1), "COS Card (1 group)@2A0");
  EXPECT_EQ(NameAndBase(2), "COS Card (2 groups)@2C0");
  EXPECT_EQ(NameAndBase(3), "Watchdog Card@300");
  EXPECT_EQ(WDGInit(3), 1U);
  EXPECT_EQ(WDGReadTemp(3), 36.5);
  EXPECT_EQ(WDGReadStatus(3), 0x05U);

  // Its generators run: every card's next interrupt comes within a few seconds.
  const std::int64_t start = cardsim_now_ms();
  std::uint8_t one[3];
  std::uint8_t two[6];
  BlockingCall generic = StartWait(0);
  BlockingCall cosOne(1, [&] { return COSWaitForIRQ(1, 1, one); });
  BlockingCall cosTwo(2, [&] { return COSWaitForIRQ(2, 2, two); });
  // All three waits have to be pending before the clock moves; an interrupt that came before its
  // wait would be lost, and the wait might then never end.
  for (const int card : {0, 1, 2}) ASSERT_TRUE(WaitUntilPending(card));
  cardsim_advance_clock_to(start + 5000);
  EXPECT_EQ(generic.Get().value, 1U);
  EXPECT_EQ(cosOne.Get().value, 1U);
  EXPECT_EQ(cosTwo.Get().value, 1U);
}

}  // namespace
