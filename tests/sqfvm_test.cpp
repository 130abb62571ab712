// Engine SQF run in a real SQF engine: Orv programs are compiled with the built orvc and run in
// SQF-VM, and what they log (`$diag_log()(str(x));`) is held to what the Orv source means. Every
// example of the language guide (docs/language.md) runs there too.
//
// SQF-VM is a test tool from outside the checkout, not part of the build. It is found through the
// environment variable ORV_SQFVM, else the CMake cache variable of that name, else built (once per
// machine) by ../shared/tools/sqf-vm/build.sh beside the source folder; without it every test here
// is skipped, saying why.
//
// What the VM cannot check: it does not run the `for [{…}, {…}, {…}] do` form that `for` becomes,
// so programs with a `for` loop are only parsed there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "orv/warnings/sqfCommandNames.h"
#include "support/languageGuide.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

struct Vm {
  std::string path;     // the sqfvm executable, when there is one
  std::string missing;  // otherwise why there is none
};

Vm checked(const std::string& path, const std::string& from) {
  if (::access(path.c_str(), X_OK) != 0)
    return {"", "no SQF-VM: " + from + " names '" + path + "', which is no executable"};
  return {path, ""};
}

Vm findVm() {
  if (const char* path = std::getenv("ORV_SQFVM"); path != nullptr && *path != '\0') {
    return checked(path, "the environment variable ORV_SQFVM");
  }
  if (std::string_view(ORV_SQFVM) != "") return checked(ORV_SQFVM, "the CMake variable ORV_SQFVM");
  const std::string script = ORV_SQFVM_BUILD;
  if (!fs::exists(script)) {
    return {"", "no SQF-VM: neither ORV_SQFVM (environment or CMake cache) nor " + script +
                    " is there"};
  }
  orvtest::RunResult built = orvtest::run(script);
  std::string path = built.out.substr(0, built.out.find('\n'));
  if (built.status != 0 || path.empty()) {
    return {"", "no SQF-VM: " + script + " failed (status " + std::to_string(built.status) +
                    "): " + built.err};
  }
  return checked(path, script);
}

const Vm& vm() {
  static const Vm found = findVm();
  return found;
}

#define REQUIRE_VM()                                         \
  do {                                                       \
    if (!vm().missing.empty()) GTEST_SKIP() << vm().missing; \
  } while (false)

// orvc's SQF for `source`, read from standard input, with `options` before the "-".
std::string compile(const std::string& source, std::vector<std::string> options = {}) {
  options.push_back("-");
  orvtest::RunOptions run;
  run.args = options;
  run.input = source;
  orvtest::RunResult result = orvtest::run(ORVC_BINARY, run);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// What a run in the VM showed: the values logged, in order, and every line that reports trouble.
struct VmRun {
  std::vector<std::string> logged;
  std::vector<std::string> trouble;
  std::string output;  // everything, for the failure message
};

VmRun runInVm(const std::string& sqf, bool parseOnly = false) {
  orvtest::ScratchDir dir;
  fs::path file = dir.write("program.sqf", sqf);
  orvtest::RunOptions options;
  options.args = {"-a", "--no-execute-print", "--suppress-welcome", "--input-sqf", file.string()};
  if (parseOnly) options.args.push_back("--parse-only");
  orvtest::RunResult result = orvtest::run(vm().path, options);
  VmRun run;
  run.output = result.out + result.err;
  // A parse error ends the run with status 255; a run-time error only prints its line.
  if (result.status != 0) run.trouble.push_back("status " + std::to_string(result.status));
  constexpr std::string_view kLog = "[DIAG_LOG] ";
  size_t at = 0;
  while (at < run.output.size()) {
    size_t end = run.output.find('\n', at);
    if (end == std::string::npos) end = run.output.size();
    std::string_view line(run.output.data() + at, end - at);
    at = end + 1;
    if (size_t log = line.find(kLog); line.starts_with("[INF]") && log != std::string_view::npos) {
      run.logged.emplace_back(line.substr(log + kLog.size()));
    } else if (line.starts_with("[ERR]") || line.starts_with("[FAT]") ||
               line.starts_with("[WRN]") || line.starts_with("Error:")) {
      run.trouble.emplace_back(line);
    }
  }
  return run;
}

// `text` with CR LF line ends, as a Windows editor saves it.
std::string withCrLf(std::string_view text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted.push_back('\r');
    converted.push_back(c);
  }
  return converted;
}

struct Program {
  std::string name;
  std::string source;
  std::vector<std::string> logged;  // what the Orv source means it to log, in order
};

// The program's engine SQF, plain and indented, runs in the VM without trouble and logs what the
// source means.
void expectRunsAsMeant(const Program& program) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--indent"}}) {
    SCOPED_TRACE(options.empty() ? "plain" : "indented");
    std::string sqf = compile(program.source, options);
    VmRun run = runInVm(sqf);
    EXPECT_EQ(run.trouble, std::vector<std::string>{}) << sqf << run.output;
    EXPECT_EQ(run.logged, program.logged) << sqf << run.output;
  }
}

const Program kPrograms[] = {
    {"labels sharing a body, with and without default",
     R"(func pick(v) {
    var r = "none";
    switch v {
        case 1:
        case 2:
            r = "one or two";
        case 3:
        default:
            r = "other";
        case 4:
            r = "four";
        case 5:
        case 6:
    }
    return r;
}
func letter(v) {
    var r = "none";
    switch v {
        case "a":
        case "b":
        case "c":
            r = "a to c";
        case "d":
    }
    return r;
}
func labelAfterDefault(v) {
    var r = "none";
    switch v {
        default:
        case 1:
            r = "one";
    }
    return r;
}
sqf: numbers = [1, 2, 3, 4, 5, 6, 7]; letters = ["a", "b", "c", "d", "e"]; sqf
each numbers {
    $diag_log()(str($call([_x])(pick)));
}
each letters {
    $diag_log()(str($call([_x])(letter)));
}
$diag_log()(str($call([1])(labelAfterDefault)));
$diag_log()(str($call([2])(labelAfterDefault)));
)",
     {"\"one or two\"", "\"one or two\"", "\"none\"", "\"four\"", "\"none\"", "\"none\"",
      "\"other\"", "\"a to c\"", "\"a to c\"", "\"a to c\"", "\"none\"", "\"none\"", "\"one\"",
      "\"none\""}},

    {"return from every kind of body",
     R"(func fromIf(a) {
    if a > 0 {
        return "positive";
    } else {
        return "not positive";
    }
}
func fromWhile(n) {
    var i = 0;
    while i < 100 {
        i = i+1;
        if i >= n {
            return i*10;
        }
    }
    return -1;
}
func fromEach(xs) {
    each xs {
        if _x > 10 {
            return _x;
        }
    }
    return -1;
}
func fromSwitch(n) {
    switch true {
        case (n < 0):
            return "negative";
        case (n == 0):
            return "zero";
    }
    return "positive";
}
func outer(a) {
    func inner(b) {
        if b > 5 {
            return "big";
        }
        return "small";
    }
    var s = $call([a])(inner);
    if a == 0 {
        return "zero and "+s;
    }
    return "outer "+s;
}
func early() {
    return "first";
    $diag_log()(str("after return"));
}
func bare() {
    if true {
        return;
    }
    $diag_log()(str("after bare return"));
}
sqf: big = [1, 20, 3]; small = [1, 2]; sqf
$diag_log()(str($call([5])(fromIf)));
$diag_log()(str($call([0])(fromIf)));
$diag_log()(str($call([3])(fromWhile)));
$diag_log()(str($call([big])(fromEach)));
$diag_log()(str($call([small])(fromEach)));
$diag_log()(str($call([-4])(fromSwitch)));
$diag_log()(str($call([0])(fromSwitch)));
$diag_log()(str($call([7])(fromSwitch)));
$diag_log()(str($call([9])(outer)));
$diag_log()(str($call([0])(outer)));
$diag_log()(str($call([])(early)));
bare();
$diag_log()(str("done"));
)",
     {"\"positive\"", "\"not positive\"", "30", "20", "-1", "\"negative\"", "\"zero\"",
      "\"positive\"", "\"outer big\"", "\"zero and small\"", "\"first\"", "\"done\""}},

    {"return nested in loops and a switch",
     R"(func lookFor(xs, wanted) {
    var i = 0;
    while i < 3 {
        each xs {
            switch _x {
                case wanted:
                case -1:
                    return $+("found ")($str()(_x));
                default:
            }
        }
        i = i+1;
    }
    return "missing";
}
sqf: first = [[3, 4, 5], 4]; second = [[3], 7]; third = [[2, -1], 9]; sqf
$diag_log()(str($call(first)(lookFor)));
$diag_log()(str($call(second)(lookFor)));
$diag_log()(str($call(third)(lookFor)));
$diag_log()(str(i));
)",
     {"\"found 4\"", "\"missing\"", "\"found -1\"", "0"}},

    {"return outside any function leaves the file",
     R"($diag_log()(str("start"));
func one() { return 1; }
if $call([])(one) == 1 {
    $diag_log()(str("leaving"));
    return;
}
$diag_log()(str("not reached"));
)",
     {"\"start\"", "\"leaving\""}},

    {"a return that ends the file",
     R"(var x = 2;
$diag_log()(str(x));
return x*3;
)",
     {"2"}},

    {"built-in commands with no, one and more operands",
     R"(var xs = [];
$pushBack(xs)(5);
$pushBack(xs)($max(2)(7));
$append(xs)([9]);
$diag_log()(str(xs));
$set(xs)(0, 1);
$diag_log()(str(xs));
var d = $max(3)($min(8)(4));
$diag_log()(str(d));
var p = $floor()($pi()());
$diag_log()(str(p));
var n = $count()(xs)+1;
$diag_log()(str(n));
func show(a, b) {
    $diag_log()(str(a+b));
}
$call(1, 2)(show);
var s = $+("a")($+("b")("c"));
$diag_log()(str(s));
$diag_log()($str()($time()() >= 0));
$player()();
sqf: diag_log(str(6*7)); sqf
)",
     {"[5,7,9]", "[1,7,9]", "4", "3", "4", "3", "\"abc\"", "true", "42"}},

    // Read by engine mode's lexical rules: CR LF line ends, names and commands that begin with a
    // keyword, sqf blocks with their whitespace. (A CR inside a string literal, which orvc keeps,
    // the VM drops as it reads the file, so it cannot show it.)
    {"a CR LF source with format, forEach and sqf blocks",
     withCrLf(R"(var variable = 5;
$diag_log()(str(variable));
sqf:
    numbers = [3, 1, 2];
    args = ["%1-%2", "a", 7];
    double = { diag_log str (_x * 2) };
sqf
$diag_log()(str($format()(args)));
$forEach(double)(numbers);
sqf:
    private _total = 0;
    { _total = _total + _x } forEach numbers;
    diag_log str _total;
sqf
func sign(v) {
    if v < 0 {
        return-1;
    }
    return 1;
}
$diag_log()(str($call([-5])(sign)));
$diag_log()(str($call([5])(sign)));
)"),
     {"5", "\"a-7\"", "6", "2", "4", "6", "-1", "1"}},
};

TEST(SqfVm, EngineFormsRunAsTheSourceMeans) {
  REQUIRE_VM();
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    expectRunsAsMeant(program);
  }
}

// The VM is no rubber stamp: it refuses the literal SQF of the same programs, and its logs tell
// wrong operands apart.
TEST(SqfVm, TheLiteralFormsFailThere) {
  REQUIRE_VM();
  for (const Program& program : kPrograms) {
    if (program.name.starts_with("built-in")) continue;
    SCOPED_TRACE(program.name);
    if (program.name.starts_with("a CR LF")) {
      // Read by literal mode's rules, the source does not even translate.
      orvtest::RunOptions literal;
      literal.args = {"--literal", "-"};
      literal.input = program.source;
      EXPECT_EQ(orvtest::run(ORVC_BINARY, literal).status, 1);
      continue;
    }
    VmRun run = runInVm(compile(program.source, {"--literal"}));
    EXPECT_NE(run.trouble, std::vector<std::string>{}) << run.output;
  }
  std::string commands = "var xs = [];\n$pushBack(xs)(5);\nsqf: diag_log(str(xs)); sqf\n";
  EXPECT_EQ(runInVm(compile(commands, {"--literal"})).logged, std::vector<std::string>{"[]"});
  EXPECT_EQ(runInVm(compile(commands)).logged, std::vector<std::string>{"[5]"});
}

// ---- Whole programs: functions with values, recursion, arrays ----------------------------------
// Programs as mission makers write them, combining the engine forms that carry whole programs:
// calls of the program's functions inside expressions, recursion, locals and parameters private
// to their call, commas inside brackets, && and || that short-circuit, case labels of more than
// one token, values returned from any depth, functions defined after their use.

const Program kWholePrograms[] = {
    {"recursion: factorial, Fibonacci and mutual recursion",
     R"(func fact(_n) {
    if _n <= 1 {
        return 1;
    }
    return _n*fact(_n-1);
}
func fib(_n) {
    if _n < 2 {
        return _n;
    }
    return fib(_n-1) + fib(_n-2);
}
func isEven(_n) {
    if _n == 0 {
        return true;
    }
    return isOdd(_n-1);
}
func isOdd(_n) {
    if _n == 0 {
        return false;
    }
    return isEven(_n-1);
}
$diag_log()(fact(5));
$diag_log()(fib(10));
$diag_log()(isEven(10));
$diag_log()(isOdd(7));
$diag_log()($call(6)(fact));
)",
     {"120", "55", "true", "true", "720"}},

    {"a helper in a condition and in arithmetic, and callees with their caller's local names",
     R"(func isBig(_x) {
    var _limit = 10;
    return _x > _limit;
}
func double(_x) {
    var _limit = 0;
    return _x*2;
}
func setM() {
    var _m = 5;
    return _m;
}
var _x = 7;
var _limit = 3;
var _m = 1;
if isBig(double(_x)) {
    $diag_log()("big");
}
var _sum = double(_x) + double(1) * 2;
var _five = setM();
$diag_log()(_sum);
$diag_log()([_x, _limit, _m, _five]);
)",
     {"big", "18", "[7,3,1,5]"}},

    {"one value and several, arrays of arrays, format with several values",
     R"(func add(_a, _b) {
    return _a+_b;
}
func first(_pair) {
    return $select(_pair)(0);
}
var _l = [1, 2, 3];
var _grid = [[1, 2], [3, [4, 5]]];
$diag_log()(add(2, 3));
$diag_log()($call(1, 2)(add));
$diag_log()(first([9, 8]));
$diag_log()($select($select(_grid)(1))(1));
$diag_log()(format["%1-%2 of %3", 1, "b", $count()(_l)]);
$pushBack(_l)([4, 5]);
$diag_log()(_l);
)",
     {"5", "3", "9", "[4,5]", "1-b of 3", "[1,2,3,[4,5]]"}},

    {"select and pushBack inside expressions, && and || that short-circuit, an each that collects",
     R"(var _m = [3, 1, 0, 5];
var _i = 0;
while _i < $count()(_m) && $select(_m)(_i) != 0 {
    _i = _i+1;
}
$diag_log()(format["tick %1", _i]);
var _out = [];
each _m {
    if _x > 0 && _x < 5 {
        $pushBack(_out)(_x*10);
    }
}
$diag_log()(_out);
var _n = $pushBack(_out)(99) + 1;
$diag_log()(_n);
$diag_log()(false || true && $count()(_out) > 2);
$diag_log()(_i > 9 && $select(_m)(_i) > 0);
)",
     {"tick 2", "[30,10]", "3", "true", "false"}},

    {"a switch whose cases return, and a value from inside an if in an expression",
     R"(func grade(_s) {
    switch true {
        case _s >= 90:
            return "A";
        case _s >= 80:
            return "B";
    }
    return "C";
}
func bonus(_v) {
    if _v > 0 {
        return 100;
    }
    return 0;
}
$diag_log()(grade(95));
$diag_log()(grade(85));
$diag_log()(grade(10));
$diag_log()(10 + $call(5)(bonus));
$diag_log()(10 + bonus(5) * 2);
)",
     {"A", "B", "C", "110", "210"}},

    {"an early return from nested loops, and functions used before they are defined",
     R"(greet("Hale");
func greet(_who) {
    $diag_log()(format["hello %1", _who]);
}
func locate(_rows, _wanted) {
    var _r = 0;
    while _r < $count()(_rows) {
        var _row = $select(_rows)(_r);
        var _c = 0;
        while _c < $count()(_row) {
            if $select(_row)(_c) == _wanted {
                return [_r, _c];
            }
            _c = _c+1;
        }
        _r = _r+1;
    }
    return [-1, -1];
}
var _r = "outer";
$diag_log()(locate([[1, 2], [3, 4]], 4));
$diag_log()(locate([[1]], 7));
$diag_log()(_r);
x = floor(7.5) + 1;
$diag_log()(x);
)",
     {"hello Hale", "[1,1]", "[-1,-1]", "outer", "8"}},
};

TEST(SqfVm, WholeProgramsRunAsTheirSourceMeans) {
  REQUIRE_VM();
  for (const Program& program : kWholePrograms) {
    SCOPED_TRACE(program.name);
    expectRunsAsMeant(program);
  }
}

// Functions defined in one file of a folder and called in another: the folder's outputs, run in
// order (the VM runs several input files last one first, so they are put together here).
TEST(SqfVm, FunctionsOfOneFileOfAFolderRunInAnother) {
  REQUIRE_VM();
  orvtest::ScratchDir dir;
  dir.write("src/lib/math.orv",
            "func square(_n) { return _n*_n; }\n"
            "func sumOfSquares(_l) {\n"
            "    var _total = 0;\n"
            "    each _l { _total = _total + square(_x); }\n"
            "    return _total;\n"
            "}\n");
  dir.write("src/main.orv",
            "var _total = -1;\n"
            "$diag_log()(sumOfSquares([1, 2, 3]) + Square(2));\n"
            "$diag_log()(_total);\n");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--indent"}}) {
    SCOPED_TRACE(options.empty() ? "plain" : "indented");
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-w", "src", "-o", "out"});
    orvtest::RunResult built = orvtest::runOrvc(dir, args);
    ASSERT_EQ(built.status, 0) << built.err;
    std::string sqf = orvtest::readFile(dir.path() / "out/lib/math.sqf") +
                      orvtest::readFile(dir.path() / "out/main.sqf");
    VmRun run = runInVm(sqf);
    EXPECT_EQ(run.trouble, std::vector<std::string>{}) << sqf << run.output;
    EXPECT_EQ(run.logged, (std::vector<std::string>{"18", "-1"})) << sqf << run.output;
  }
}

// The VM parses the loop that a `for` becomes but does not run it: a return inside one is only
// parsed.
TEST(SqfVm, AReturnInsideAForLoopParses) {
  REQUIRE_VM();
  std::string sqf = compile(
      "func firstOver(_limit) {\n"
      "    for var _i = 0; _i < 10; _i = _i+1; {\n"
      "        if _i > _limit { return _i; }\n"
      "    }\n"
      "    return -1;\n"
      "}\n");
  EXPECT_NE(sqf.find("(_i) breakOut \"orv_return\";"), std::string::npos) << sqf;
  EXPECT_NE(sqf.find("for [{private _i=0}, "), std::string::npos) << sqf;
  VmRun run = runInVm(sqf, true);
  EXPECT_EQ(run.trouble, std::vector<std::string>{}) << sqf << run.output;
}

TEST(SqfVm, AnEmptySourceGivesSqfThatRuns) {
  REQUIRE_VM();
  orvtest::RunOptions options;
  options.args = {"-"};
  options.input = "// a placeholder\n";
  orvtest::RunResult result = orvtest::run(ORVC_BINARY, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  VmRun run = runInVm(result.out);
  EXPECT_EQ(run.trouble, std::vector<std::string>{}) << run.output;
}

// Every engine translation in the language guide runs, with values for the names its example leaves
// open. A `for` loop is only parsed (see above).
TEST(SqfVm, EveryLanguageGuideExampleRunsInEngineMode) {
  REQUIRE_VM();
  const std::string prelude =
      "enemy = \"enemy\"; points = 0; bonus = 2; m = \"marker\"; base = player;\n"
      "weather = \"rain\"; health = 70; n = 3; baseprice = 5; a = 1; target = 0;\n"
      "greet = {}; placeMarker = {}; heal = {}; report = {}; tick = {}; spawnUnit = {};\n"
      "stayInside = {}; goOut = {}; rest = {}; add = { (_this select 0) + (_this select 1) };\n"
      "_done = 1; _all = 2; _i = 0; _list = [1, 2, 0]; b = 3; _ready = false; _late = true;\n"
      "_forced = true;\n";
  orvtest::LanguageGuide guide = orvtest::languageGuide();
  ASSERT_EQ(guide.problem, "");
  size_t ran = 0;
  for (const orvtest::GuideExample& example : guide.examples) {
    if (example.results.empty() || example.results[0].info == "error") continue;
    SCOPED_TRACE(std::string(orvtest::kLanguageGuide) + " line " +
                 std::to_string(example.source.line));
    std::string sqf = compile(example.source.text);
    EXPECT_EQ(sqf, example.results[0].text + "\n");
    bool parseOnly = sqf.find("for [{") != std::string::npos;
    VmRun run = runInVm(prelude + sqf, parseOnly);
    EXPECT_EQ(run.trouble, std::vector<std::string>{}) << sqf << run.output;
    ++ran;
  }
  EXPECT_GT(ran, 10u);
}

// ---- Text: UTF-8, a byte order mark, escapes and comment markers in strings --------------------

// Programs whose text engine mode reads as UTF-8 and whose strings it writes in SQF's form, each
// with the lines it must log, run plain and indented. (diag_log shows a string without quotes.)
const Program kTextPrograms[] = {
    {"UTF-8 text with a byte order mark and CR LF line ends, as a Windows editor saves it",
     "\xEF\xBB\xBF" + withCrLf(R"(var _s = "Größe café";
$diag_log()(_s);
func greet(_who) {
    $diag_log()($+("Grüß dich, ")(_who));
}
greet("Zoë");
sqf: diag_log "été ""inline"""; sqf
)"),
     {"Größe café", "Grüß dich, Zoë", "été \"inline\""}},

    {"an escaped quote, an escaped backslash and other backslashes in strings",
     R"(var _q = "say \"hi\"";
$diag_log()(_q);
$diag_log()($str()(_q));
var _n = "a\nb";
$diag_log()($count()(_n));
if true {
    var _path = "C:\\missions\\";
    var _lines = "two
lines";
    $diag_log()(_path);
    $diag_log()($count()(_lines));
}
)",
     // The string after the one ending in a backslash holds a line feed: indenting must leave
     // the line after it alone.
     {"say \"hi\"", "\"say \"\"hi\"\"\"", "4", "C:\\missions\\", "9"}},

    {"comment markers inside strings",
     R"(var _url = "https://example.org/x"; // the mission's page
$diag_log()(_url);
var _grid = "grid 045/*approx*/ 112";
$diag_log()(_grid);
/* a comment with a " in it */
var _both = "//"+"/*";
$diag_log()(_both);
)",
     {"https://example.org/x", "grid 045/*approx*/ 112", "///*"}},
};

TEST(SqfVm, TextRunsAsTheSourceMeans) {
  REQUIRE_VM();
  for (const Program& program : kTextPrograms) {
    SCOPED_TRACE(program.name);
    expectRunsAsMeant(program);
    // Literal mode reads none of it so: the source does not translate, or its SQF logs otherwise.
    orvtest::RunOptions literal;
    literal.args = {"--literal", "-"};
    literal.input = program.source;
    orvtest::RunResult translated = orvtest::run(ORVC_BINARY, literal);
    if (translated.status == 0) {
      EXPECT_NE(runInVm(translated.out).logged, program.logged) << translated.out;
    }
  }
}

// The programs the engine runs otherwise than they read: each gives its warning, shows in the VM
// the misbehaviour that the warning names, and its fix runs as meant, without a warning.
struct Trap {
  std::string warning;
  std::string source;
  std::vector<std::string> logged;  // what the VM logs for it
  std::string trouble;              // a line of the VM's trouble that shows it ("" for none)
  std::string fixed;
  std::vector<std::string> fixedLogged;
};

const Trap kTraps[] = {
    {"command-name",
     "var score = 0;\n$diag_log()(score);\n",
     {},
     "Parse Error",
     "var myScore = 0;\n$diag_log()(myScore);\n",
     {"0"}},
    // The function's `_i` is its caller's.
    {"undeclared-local",
     "func countdown(_n) {\n    _i = _n;\n    while _i > 0 {\n        _i = _i-1;\n    }\n}\n"
     "var _i = 5;\ncountdown(3);\n$diag_log()(_i);\n",
     {"0"},
     "",
     "func countdown(_n) {\n    var _i = _n;\n    while _i > 0 {\n        _i = _i-1;\n    }\n}\n"
     "var _i = 5;\ncountdown(3);\n$diag_log()(_i);\n",
     {"5"}},
    {"body-local",
     "var _hp = 40;\nif _hp < 50 {\n    _label = \"wounded\";\n} else {\n    _label = \"fit\";\n}\n"
     "$diag_log()(_label);\n",
     {},
     "could not be found",
     "var _hp = 40;\nvar _label;\nif _hp < 50 {\n    _label = \"wounded\";\n} else {\n"
     "    _label = \"fit\";\n}\n$diag_log()(_label);\n",
     {"wounded"}},
    {"shadow",
     "var _xs = [1, 2, 3];\nvar _total = 0;\neach _xs {\n    var _total = _total+_x;\n}\n"
     "$diag_log()(_total);\n",
     {"0"},
     "",
     "var _xs = [1, 2, 3];\nvar _total = 0;\neach _xs {\n    _total = _total+_x;\n}\n"
     "$diag_log()(_total);\n",
     {"6"}},
    // `_b` is nil: the sum is its first operand.
    {"arguments",
     "func add(_a, _b) {\n    return _a+_b;\n}\n$diag_log()(add(1));\n",
     {"1"},
     "Nil value",
     "func add(_a, _b) {\n    return _a+_b;\n}\n$diag_log()(add(1, 2));\n",
     {"3"}},
    {"unknown-function",
     "func spread(_a, _b) {\n    return _a-_b;\n}\nvar _d = sprad(5, 2);\n$diag_log()(_d);\n",
     {},
     "Parse Error",
     "func spread(_a, _b) {\n    return _a-_b;\n}\nvar _d = spread(5, 2);\n$diag_log()(_d);\n",
     {"3"}},
};

// The warnings orvc gives `source`, as it prints them.
std::string warningsOf(const std::string& source) {
  orvtest::RunOptions run;
  run.args = {"--check", "-"};
  run.input = source;
  return orvtest::run(ORVC_BINARY, run).err;
}

TEST(SqfVm, EachTrapMisbehavesAsItsWarningSaysAndItsFixRunsRight) {
  REQUIRE_VM();
  for (const Trap& trap : kTraps) {
    SCOPED_TRACE(trap.warning);
    EXPECT_NE(warningsOf(trap.source).find("[-W" + trap.warning + "]"), std::string::npos);
    std::string sqf = compile(trap.source);
    VmRun run = runInVm(sqf);
    EXPECT_EQ(run.logged, trap.logged) << sqf << run.output;
    if (trap.trouble.empty()) {
      EXPECT_EQ(run.trouble, std::vector<std::string>{}) << sqf << run.output;
    } else {
      EXPECT_NE(run.output.find(trap.trouble), std::string::npos) << sqf << run.output;
    }
    EXPECT_EQ(warningsOf(trap.fixed), "");
    std::string fixedSqf = compile(trap.fixed);
    VmRun fixed = runInVm(fixedSqf);
    EXPECT_EQ(fixed.trouble, std::vector<std::string>{}) << fixedSqf << fixed.output;
    EXPECT_EQ(fixed.logged, trap.fixedLogged) << fixedSqf << fixed.output;
  }
}

// The names of the command list that take operands cannot be assigned in the VM (one with none,
// such as `player`, can be there, though not in the engine); ordinary names can.
TEST(SqfVm, CommandNamesAreRefusedAsVariablesAndOrdinaryNamesAreNot) {
  REQUIRE_VM();
  for (std::string_view name : {"score", "rank", "side", "name", "group", "speed", "damage",
                                "position", "count", "vehicle", "list", "ammo", "Crew"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(orv::isSqfCommandName(name));
    VmRun run = runInVm(std::string(name) + " = 0;\n", true);
    EXPECT_NE(run.output.find("Parse Error"), std::string::npos) << run.output;
  }
  for (std::string_view name : {"health", "points", "target1", "counter", "myScore"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(orv::isSqfCommandName(name));
    VmRun run = runInVm(std::string(name) + " = 0;\n", true);
    EXPECT_EQ(run.trouble, std::vector<std::string>{}) << run.output;
  }
}

}  // namespace
