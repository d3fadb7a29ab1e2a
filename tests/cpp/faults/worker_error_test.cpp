// A failure inside a counting worker reaches the caller as the exception the
// worker threw, wherever the worker ran, and leaves nothing behind.
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>

#include <gtest/gtest.h>

#include "engine/detect.h"
#include "engine/lexicons/lexicon_tables.h"
#include "tests/support/test_support.h"

namespace trelvanic {
namespace {

using test::capture;
using test::Outcome;

// Sets TRELVANIC_FAULT and TRELVANIC_FAULT_STEP for the lifetime of the object.
class InjectedFault {
 public:
  // The third argument 1 replaces any value already set, so each pass of the loops injects exactly
  // this fault at this step.
  InjectedFault(const char* fault, const char* step) {
    ::setenv("TRELVANIC_FAULT", fault, 1);
    ::setenv("TRELVANIC_FAULT_STEP", step, 1);
  }
  // Removing both variables here lets the second call at the end of each pass run with no fault
  // injected.
  ~InjectedFault() {
    ::unsetenv("TRELVANIC_FAULT");
    ::unsetenv("TRELVANIC_FAULT_STEP");
  }
  // A copy's destructor would unset the variables while the original still expected them set.
  InjectedFault(const InjectedFault&) = delete;
  InjectedFault& operator=(const InjectedFault&) = delete;
};

// The percentage of the language's listed tokens that were hit. For example, with 60 listed
// tokens, 3 hits give 100 * 3 / 60 = 5.0.
double scriptScore(std::string_view code, int hits) {
  return 100.0 * hits / lexicons::kLanguages[test::languageIndex(code)].listed;
}

TEST(WorkerError, ReachesTheCallerAndTheNextCallWorks) {
  struct Fault {
    const char* name;
    const std::type_info& thrown;
    const char* message;  // nullptr: not checked
  };
  // Each fault is named by the string the worker reads and paired with the exception type expected
  // back. Only the random fault's message is compared.
  const Fault faults[] = {
      {"memory", typeid(std::bad_alloc), nullptr},
      {"random", typeid(std::out_of_range), "invalid random_device value"},
      {"lock", typeid(std::system_error), nullptr},
  };
  struct Path {
    const char* name;
    std::string text;
    bool allLanguages;
    languageScores rows;
    // Every fault is injected at each of these steps in turn, in each counting mode.
    const char* steps[2];  // the steps whose workers run on this path
  };
  const Path paths[] = {
      {"word path", test::blankJoined("hele", 20), false, test::fullScores({"nb", "nl", "tr"}), {"validation", "words"}},
      {"script path",
       test::scriptPadding() + "一下" + test::scriptPadding(),
       true,
       {{"Japanese", scriptScore("ja", 1)},
        {"Chinese-simplified", scriptScore("chi_sim", 3)},
        {"Chinese-traditional", scriptScore("chi_tra", 3)}},
       {"validation", "tokens"}},
  };
  for (const Path& path : paths) {
    for (const char* const step : path.steps) {
      for (const Counting counting : {Counting::serial, Counting::parallel, Counting::automatic}) {
        for (const Fault& fault : faults) {
          SCOPED_TRACE(testing::Message() << path.name << ", step " << step << ", counting "
                                          << static_cast<int>(counting) << ", fault " << fault.name);
          // The same call serves both the faulted run and the clean run after it.
          const auto call = [&] { return detect(path.text, path.allLanguages, -1, 0.25f, counting); };
          Outcome failed;
          {
            // The inner scope ends before the assertions, so the variables are gone before the
            // clean call.
            const InjectedFault injected(fault.name, step);
            failed = capture(call);
          }
          // ASSERT ends the test here, since the next line dereferences thrown.
          ASSERT_NE(failed.thrown, nullptr) << "nothing thrown";
          // Comparing type names requires the exact dynamic type, not just a base class of it.
          EXPECT_EQ(failed.thrown->name(), std::string(fault.thrown.name()));
          if (fault.message != nullptr) {
            EXPECT_EQ(failed.message, fault.message);
          }
          EXPECT_EQ(failed.printed, "");

          // The clean call must return the path's usual rows, so the failure left nothing behind.
          EXPECT_EQ(call(), path.rows);
        }
      }
    }
  }
}

}  // namespace
}  // namespace trelvanic
