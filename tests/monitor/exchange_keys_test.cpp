// The answers under "msgResult" as the driver's side (the bridge) reads
// them: the window's cancel answers cancel the job, its continue answers and
// anything unknown continue it.
#include <gtest/gtest.h>

#include "tests/support/case_names.h"

#include <string>

#include "monitor/exchange/exchange_keys.h"

namespace {

namespace ex = monitor::exchange;

struct AnswerCase {
  const char* what;
  const char* answer;
  bool cancels;
};

class Answer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answer, CancelsOnlyForTheCancelAnswers) {
  EXPECT_EQ(ex::cancelsJob(GetParam().answer), GetParam().cancels);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Answer,
    ::testing::Values(AnswerCase{"continue", "0", false},
                      AnswerCase{"continue_a_mismatched_page", "1", false},
                      AnswerCase{"second_continue", "2", false},
                      AnswerCase{"cancel_while_sending", "4", true},
                      AnswerCase{"cancel_a_mismatched_page", "8", true},
                      AnswerCase{"cancel_at_the_printer", "68", true},
                      AnswerCase{"empty", "", false},
                      AnswerCase{"a_prefix_of_68", "6", false},
                      AnswerCase{"68_with_more", "680", false},
                      AnswerCase{"4_with_a_leading_zero", "04", false}),
    testing_support::CaseNameFrom<&AnswerCase::what>{});

TEST(AnsweredCode, TextAndNumberAgree) {
  EXPECT_EQ(std::to_string(ex::kAnsweredCode), ex::kAnsweredCodeText);
}

}  // namespace
