// The walk engine with fake jobs: whatever the number of workers and whichever thread
// produces, jobs are told in walk order, a job's sub-jobs between its tell and its tellEnd
// in the order added, the -p draws are those of a one-thread walk, the window bounds the
// jobs held, and a job that throws ends the walk where it would be told, after exactly
// the jobs before it.
#include "scan/walk_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "runtime/rt_testing.h"
#include "scan/sampling.h"

namespace {

// What a fake job does: sleeps (so that jobs finish out of walk order), draws, counts,
// splits, throws.
struct Plan {
  int sleepMicros = 0;
  bool draws = false;
  uint32_t counted = 0;
  int subs = 0;
  bool throws = false;
  int throwingSub = -1;            // this sub-job throws
  bool interrupts = false;         // the run is interrupted while it runs
  bool toldIfInterrupted = false;  // told even once the run was interrupted
};

// Jobs alive, and the most alive at once.
struct Census {
  std::atomic<int> alive{0};
  std::atomic<int> most{0};
  void born() {
    int now = ++alive;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
};

class FakeJob final : public WalkJob {
 public:
  FakeJob(std::string name, Plan plan, Census& census)
      : name_(std::move(name)), plan_(plan), census_(census) {
    census_.born();
  }
  ~FakeJob() override { --census_.alive; }

  void run(WalkTurn& turn) override {
    std::this_thread::sleep_for(std::chrono::microseconds(plan_.sleepMicros));
    if (plan_.draws) examined_ = turn.draw(true) ? " x" : " -";
    turn.counted(plan_.counted);
    if (plan_.interrupts) RtInterruptRequest(SIGINT);
    if (plan_.throws) throw std::bad_alloc();
    for (int i = 0; i < plan_.subs; ++i) {
      Plan sub;
      sub.sleepMicros = (i * 37) % 300;
      sub.counted = 1;
      sub.throws = i == plan_.throwingSub;
      if (!turn.addSubJob(
              std::make_unique<FakeJob>(name_ + "." + std::to_string(i), sub, census_)))
        return;
    }
  }
  void tell(Run& run) override {
    if (plan_.subs > 0) {
      run.sinks.beginDatabase(DatabaseFound{name_.c_str(), 0, true});
    } else {
      run.sinks.databaseFailed((name_ + examined_).c_str(), 0);
    }
  }
  void tellEnd(Run& run) override {
    if (plan_.subs > 0) run.sinks.endDatabase(0);
  }
  bool toldIfInterrupted() const override { return plan_.toldIfInterrupted; }

 private:
  std::string name_;
  Plan plan_;
  Census& census_;
  std::string examined_;
};

struct Recorder final : Sink {
  void beginDatabase(const DatabaseFound& e) override {
    lines.push_back("B " + std::string(e.path));
  }
  void endDatabase(uint16_t) override { lines.push_back("E"); }
  void databaseFailed(const char* path, uint16_t) override {
    lines.push_back("T " + std::string(path));
  }
  void attachmentsCounted(uint32_t count) override { counted += count; }
  bool takesProgress() const override { return true; }
  std::vector<std::string> lines;
  uint64_t counted = 0;
};

// A walk of `jobs` jobs: every third splits (some into more sub-jobs than the window
// holds), every job draws, job sleeps vary so that later jobs finish first.
std::vector<Plan> WalkPlans(int jobs) {
  std::vector<Plan> plans(jobs);
  for (int i = 0; i < jobs; ++i) {
    plans[i].sleepMicros = ((jobs - i) * 53) % 700;
    plans[i].counted = static_cast<uint32_t>(i % 4);
    if (i % 3 == 1) {
      plans[i].subs = 1 + (i * 7) % 40;
    } else {
      plans[i].draws = true;
    }
  }
  return plans;
}

// What a one-thread walk tells for the plans: the draws in walk order with the
// generator of -p, sub-jobs between their parent's beginning and end.
std::vector<std::string> SerialLines(const std::vector<Plan>& plans, uint16_t percent) {
  SamplingGenerator generator(percent);
  std::vector<std::string> lines;
  for (size_t i = 0; i < plans.size(); ++i) {
    const std::string name = "job" + std::to_string(i);
    if (plans[i].throws) break;
    if (plans[i].subs == 0) {
      std::string examined;
      if (plans[i].draws) examined = generator.drawSample() % 100 + 1 <= percent ? " x" : " -";
      lines.push_back("T " + name + examined);
      continue;
    }
    lines.push_back("B " + name);
    for (int s = 0; s < plans[i].subs; ++s) {
      if (s == plans[i].throwingSub) return lines;
      lines.push_back("T " + name + "." + std::to_string(s));
    }
    lines.push_back("E");
  }
  return lines;
}

struct Walked {
  std::vector<std::string> lines;
  uint64_t counted = 0;
  bool threw = false;
  int mostAlive = 0;
  size_t workers = 0;
};

// Walks the plans with `threads` workers, the jobs added on the delivering thread or
// by a producer thread of its own.
Walked Walk(const std::vector<Plan>& plans, uint32_t threads, bool producerThread) {
  Run run;
  run.settings.flags = FLAG_SAMPLE;
  run.settings.percent = 40;
  Recorder recorder;
  run.sinks.add(&recorder);
  Census census;
  Walked walked;
  try {
    WalkPipeline pipeline(run, threads);
    walked.workers = pipeline.workers();
    auto job = [&](size_t i) {
      return std::make_unique<FakeJob>("job" + std::to_string(i), plans[i], census);
    };
    if (producerThread) {
      std::thread producer([&] {
        for (size_t i = 0; i < plans.size(); ++i) pipeline.addFromProducer(job(i));
        pipeline.endWalk();
      });
      struct Join {
        WalkPipeline& pipeline;
        std::thread& producer;
        ~Join() {
          pipeline.stop();
          producer.join();
        }
      } join{pipeline, producer};
      pipeline.deliverAll();
    } else {
      for (size_t i = 0; i < plans.size(); ++i) pipeline.add(job(i));
      pipeline.endWalk();
      pipeline.deliverAll();
    }
  } catch (const std::bad_alloc&) {
    walked.threw = true;
  }
  walked.lines = recorder.lines;
  walked.counted = recorder.counted;
  walked.mostAlive = census.most.load();
  EXPECT_EQ(census.alive.load(), 0);
  return walked;
}

struct Case {
  uint32_t threads;
  bool producerThread;
};

class WalkPipelineOrder : public ::testing::TestWithParam<Case> {};

TEST_P(WalkPipelineOrder, TellsWhatAOneThreadWalkTellsAndHoldsOnlyTheWindow) {
  const Case c = GetParam();
  const std::vector<Plan> plans = WalkPlans(60);
  const Walked walked = Walk(plans, c.threads, c.producerThread);
  ASSERT_FALSE(walked.threw);
  EXPECT_EQ(walked.workers, c.threads);
  EXPECT_EQ(walked.lines, SerialLines(plans, 40));
  uint64_t counted = 0;
  for (const Plan& plan : plans) counted += plan.counted + static_cast<uint64_t>(plan.subs);
  EXPECT_EQ(walked.counted, counted);
  // The window (4 per worker, sub-jobs included) and a sub-job of the front job beyond
  // it, plus a job in the producer's hand and a sub-job in each worker's; with no
  // workers, a job and one of its sub-jobs.
  const int bound = c.threads == 0 ? 2 : static_cast<int>(5 * c.threads + 2);
  EXPECT_LE(walked.mostAlive, bound);
}

TEST_P(WalkPipelineOrder, AJobThatThrowsEndsTheWalkAfterTheJobsBeforeIt) {
  const Case c = GetParam();
  // A job that throws, and (in another walk) a sub-job that throws.
  std::vector<Plan> plans = WalkPlans(30);
  plans[20].throws = true;
  Walked walked = Walk(plans, c.threads, c.producerThread);
  EXPECT_TRUE(walked.threw);
  EXPECT_EQ(walked.lines, SerialLines(plans, 40));

  plans = WalkPlans(30);
  ASSERT_GT(plans[13].subs, 5);
  plans[13].throwingSub = 5;
  walked = Walk(plans, c.threads, c.producerThread);
  EXPECT_TRUE(walked.threw);
  EXPECT_EQ(walked.lines, SerialLines(plans, 40));
}

// The run is interrupted while job 17 runs; job 24 is told even so (a path refused
// before the interrupt). With no workers, job 17 is finished and told, nothing begun
// after it is; with workers, what is told is a leading part of the walk before job 17.
TEST_P(WalkPipelineOrder, AnInterruptedWalkTellsALeadingPartOfIt) {
  const Case c = GetParam();
  std::vector<Plan> plans = WalkPlans(40);
  plans[17].interrupts = true;
  plans[24].toldIfInterrupted = true;
  std::vector<std::string> serial = SerialLines(plans, 40);
  const auto told = [&](size_t job) {
    const std::string name = "T job" + std::to_string(job);
    return std::find_if(serial.begin(), serial.end(),
                        [&](const std::string& line) { return line.rfind(name, 0) == 0; });
  };
  const std::string refused = *told(24);
  Walked walked = Walk(plans, c.threads, c.producerThread);
  RtInterruptRequest(0);
  ASSERT_FALSE(walked.threw);
  ASSERT_FALSE(walked.lines.empty());
  EXPECT_EQ(walked.lines.back(), refused);
  walked.lines.pop_back();
  if (c.threads == 0) {
    EXPECT_EQ(walked.lines, std::vector<std::string>(serial.begin(), told(17) + 1));
  } else {
    const std::vector<std::string> before(serial.begin(), told(17));
    ASSERT_LE(walked.lines.size(), before.size());
    EXPECT_TRUE(std::equal(walked.lines.begin(), walked.lines.end(), before.begin()));
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, WalkPipelineOrder,
                         ::testing::Values(Case{0, false}, Case{1, false}, Case{1, true},
                                           Case{3, false}, Case{3, true}, Case{8, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::to_string(info.param.threads) + "Workers" +
                                  (info.param.producerThread ? "ProducerThread" : "");
                         });

}  // namespace
