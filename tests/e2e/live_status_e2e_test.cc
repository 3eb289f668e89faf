// live status in a sandbox: a compiled database of longruns, command
// services, bundles and an essential service, the working service-manager
// stand-ins, and the real chain through grep, sed and the echo helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json_check.h"
#include "support/names.h"
#include "support/run.h"
#include "support/tuvo_sandbox.h"

namespace {

class LiveStatusSandbox : public testing::Test, public orvtest::tuvo_sandbox {
 protected:
  // Builds the compiled database from description and a live directory on it.
  void make(std::string const& description) {
    result const r = tuvo_sandbox::make(description);
    ASSERT_EQ(r.code, 0) << r.err;
  }
  result orv(strings args) {
    // The arguments given by each test follow the front end's path and its -l option, so every
    // call reads the live directory built by make.
    args.insert(args.begin(), {orv_path(), "-l", live});
    return run(args, testbed_env(tb));
  }
};

// Three longruns and two oneshots, with bundles that nest: all expands to default (web) and pair
// (db, log). Since mounts is essential, it is listed only under -E.
std::string const kDescription =
    "longrun log\n"
    "longrun web deps log net\n"
    "longrun db\n"
    "oneshot net\n"
    "oneshot mounts\n"
    "bundle default web\n"
    "bundle pair db log\n"
    "bundle all default pair\n"
    "essential mounts\n";

TEST_F(LiveStatusSandbox, AllServicesUpThenDownInListOrder) {
  make(kDescription);
  // Before any start, every atomic is down, in declaration order. After starting web and mounts,
  // the up ones come first and the down ones follow. For example, log, web and net are up and db
  // is down, so db moves to the end.
  struct row {
    strings args;
    char const* before;
    char const* after;
  } const rows[] = {
      {{}, "log/down\nweb/down\ndb/down\nnet/down\n", "log/up\nweb/up\nnet/up\ndb/down\n"},
      {{"-E"},
       "log/down\nweb/down\ndb/down\nnet/down\nmounts/down\n",
       "log/up\nweb/up\nnet/up\nmounts/up\ndb/down\n"},
  };
  for (auto const& c : rows) {
    strings args = {"live", "status"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    result r = orv(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.before);
    EXPECT_EQ(r.err, "");
  }
  // web needs log and net; the essential service comes up with the start too.
  ASSERT_EQ(orv({"live", "start", "web", "mounts"}).code, 0);
  for (auto const& c : rows) {
    strings args = {"live", "status"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    result r = orv(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.after);
  }
}

// Named services expand to their atomics in the order named. For example, all, net gives web, then
// db and log from pair, then net. The up ones (web, log, net) are printed before db.
TEST_F(LiveStatusSandbox, NamedServicesInTheOrderOfTheirAtomics) {
  make(kDescription);
  ASSERT_EQ(orv({"live", "start", "web", "mounts"}).code, 0);
  struct row {
    strings args;
    char const* out;
  } const rows[] = {
      {{"web"}, "web/up\n"},
      {{"db"}, "db/down\n"},
      // A bundle of two of which only the second is up.
      {{"pair"}, "log/up\ndb/down\n"},
      {{"all", "net"}, "web/up\nlog/up\nnet/up\ndb/down\n"},
      {{"mounts", "web"}, "web/up\n"},
      {{"-E", "mounts", "web"}, "mounts/up\nweb/up\n"},
      {{"-E", "-e", "mounts"}, ""},
  };
  for (auto const& c : rows) {
    strings args = {"live", "status"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    result r = orv(args);
    // The last argument labels a failing row. For most rows, that is the service being asked
    // about.
    EXPECT_EQ(r.code, 0) << c.args.back() << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(LiveStatusSandbox, NothingUpMeansEveryNameDown) {
  make(kDescription);
  // all expands to web, then db and log, and since nothing is up, that order is kept.
  result r = orv({"live", "status", "all"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "web/down\ndb/down\nlog/down\n");
}

TEST_F(LiveStatusSandbox, UnknownNameFailsWithTheToolsMessage) {
  make(kDescription);
  result r = orv({"live", "status", "web", "nosuch"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  // The unknown name must appear in the message, but the tool's own prefix must not.
  EXPECT_NE(r.err.find("nosuch"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("orvctl"), std::string::npos) << r.err;
}

TEST_F(LiveStatusSandbox, TenThousandNamedServices) {
  constexpr int n = 10000;
  // Pads to five digits, so name(42) is "svc00042" and every name has the same width.
  auto name = [](int i) {
    std::string s = std::to_string(i);
    return "svc" + std::string(5 - s.size(), '0') + s;
  };
  std::string description, evens = "bundle evens";
  for (int i = 0; i < n; i++) description += "longrun " + name(i) + "\n";
  for (int i = 0; i < n; i += 2) evens += " " + name(i);
  make(description + evens + "\n");
  ASSERT_EQ(orv({"live", "start", "evens"}).code, 0);

  strings args = {"live", "status"};
  // The names are given in descending order. The expected output keeps that order within each
  // group: the even (up) ones first, then the odd (down) ones.
  for (int i = n - 1; i >= 0; i--) args.push_back(name(i));
  result r = orv(args);
  ASSERT_EQ(r.code, 0) << r.err.substr(0, 200);
  std::string expect;
  for (int i = n - 1; i >= 0; i--)
    if (i % 2 == 0) expect += name(i) + "/up\n";
  for (int i = n - 1; i >= 0; i--)
    if (i % 2) expect += name(i) + "/down\n";
  // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch prints only the two sizes and not the whole
  // output.
  EXPECT_TRUE(r.out == expect) << r.out.size() << " bytes, expected " << expect.size();
  EXPECT_EQ(r.err, "");
}

// The text form's lines as the array --json must give, canonical.
std::string as_json(std::string const& text) {
  // Each line "name/state" is split at its last slash, so a name holding a slash keeps it. For
  // example, "web/up\n" becomes [{"name":"web","up":true}]. Each line is expected to end with a
  // newline, as the text form prints it.
  std::string r = "[";
  size_t start = 0;
  while (start < text.size()) {
    size_t const nl = text.find('\n', start);
    std::string const line = text.substr(start, nl - start);
    start = nl + 1;
    size_t const slash = line.rfind('/');
    // r holds only "[" before the first entry, so a comma goes before every entry but the first.
    if (r.size() > 1) r += ",";
    r += R"({"name":")" + line.substr(0, slash) + R"(","up":)" +
         (line.substr(slash) == "/up" ? "true" : "false") + "}";
  }
  return r + "]";
}

TEST_F(LiveStatusSandbox, JsonHoldsExactlyTheLinesOfTheTextForm) {
  make(kDescription);
  strings const rows[] = {
      {},
      {"-E"},
      {"-e"},
      {"web"},
      {"db"},
      {"pair"},
      {"all", "net"},
      {"mounts", "web"},
      {"-E", "mounts", "web"},
      {"-E", "-e", "mounts"},
  };
  auto check = [&](strings const& opts) {
    strings args = {"live", "status"};
    args.insert(args.end(), opts.begin(), opts.end());
    result const text = orv(args);
    ASSERT_EQ(text.code, 0) << text.err;
    // --json goes right after "live status", ahead of the options, and the rest of the command is
    // the same as the text run's.
    args.insert(args.begin() + 2, "--json");
    result const r = orv(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(json_canonical(r.out), as_json(text.out)) << text.out;
  };
  for (auto const& c : rows) check(c);
  ASSERT_EQ(orv({"live", "start", "web", "mounts"}).code, 0);
  for (auto const& c : rows) check(c);
  // An empty result, and a name the database does not hold.
  result r = orv({"live", "status", "--json", "-e", "mounts"});
  // The raw output is compared here, not its canonical form, so an empty array must print exactly
  // as "[]" and a newline.
  EXPECT_EQ(r.out, "[]\n");
  r = orv({"live", "status", "--json", "web", "nosuch"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
}

// More names than the text form can carry as one argument.
TEST_F(LiveStatusSandbox, JsonOverAHundredThousandNames) {
  constexpr int n = 100000;
  auto name = [](int i) {
    std::string s = std::to_string(i);
    return "svc" + std::string(6 - s.size(), '0') + s;
  };
  std::string description, state;
  for (int i = 0; i < n; i++) {
    description += "longrun " + name(i) + "\n";
    // Writes one byte per service in declaration order: 1 for an even index and 0 for an odd one.
    // The state is set directly, with no start run.
    state += static_cast<char>(i % 2 == 0);  // the even ones are up
  }
  make(description);
  write_file(live + "/state", state);

  strings args = {"live", "status", "--json"};
  for (int i = n - 1; i >= 0; i--) args.push_back(name(i));
  result r = orv(args);
  ASSERT_EQ(r.code, 0) << r.err.substr(0, 200);
  std::string expect = "[";
  // Pass 0 adds the even (up) names in descending order, and pass 1 adds the odd (down) ones. This
  // matches the up-first order of the text form.
  for (int pass = 0; pass < 2; pass++)
    for (int i = n - 1; i >= 0; i--)
      if (i % 2 == pass)
        expect += std::string(expect.size() > 1 ? "," : "") + R"({"name":")" + name(i) +
                  R"(","up":)" + (pass ? "false" : "true") + "}";
  expect += "]";
  // The raw output must already be the compact array plus a newline, and not only equal once
  // canonicalised.
  EXPECT_TRUE(r.out == expect + "\n") << r.out.size() << " bytes, expected " << expect.size();
  EXPECT_TRUE(json_canonical(r.out) == expect);

  // Without names: all of them, up ones first.
  r = orv({"live", "status", "--json"});
  ASSERT_EQ(r.code, 0) << r.err.substr(0, 200);
  std::string const canon = json_canonical(r.out);
  // rfind from position 0 checks a prefix: with no names given, svc000000 leads and is up.
  EXPECT_EQ(canon.rfind(R"([{"name":"svc000000","up":true},)", 0), 0u);
  size_t ups = 0, downs = 0;
  // Each match of "up": is followed by four characters compared against true. p++ moves past the
  // match so the next find goes on from there.
  for (size_t p = 0; (p = canon.find("\"up\":", p)) != std::string::npos; p++)
    (canon.compare(p + 5, 4, "true") == 0 ? ups : downs)++;
  EXPECT_EQ(ups, size_t{n / 2});
  EXPECT_EQ(downs, size_t{n / 2});
}

}  // namespace
