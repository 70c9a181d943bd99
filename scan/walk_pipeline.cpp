// WalkPipeline: jobs run on workers (or on the delivering thread) and are told in walk
// order, sub-jobs between their parent's tell and its tellEnd.
#include "scan/walk_pipeline.h"

#include <algorithm>

#include "runtime/rt.h"

namespace {

// Jobs in the window per worker: enough that a worker rarely waits for a slow job ahead
// of it to be told, few enough that memory stays small.
constexpr size_t kWindowPerWorker = 4;

}  // namespace

struct WalkPipeline::Entry {
  std::unique_ptr<WalkJob> job;
  Entry* parent = nullptr;  // set for a sub-job
  uint64_t position = 0;    // walk position (a sub-job: its parent's)
  uint64_t subsAdded = 0;   // a parent: sub-jobs added so far
  std::exception_ptr error;
  uint32_t counted = 0;                     // attachments counted on a worker, not yet told
  bool settled = false;                     // the draw was settled
  bool lateStart = false;                   // run began after the interrupt (no workers)
  bool done = false;                        // run returned or threw
  bool begun = false;                       // its tell may come: done, or it added a sub-job
  bool toldBegin = false;                   // its tell came (or was passed over)
  bool subPassedOver = false;               // no workers: a sub-job was not told
  std::deque<std::unique_ptr<Entry>> subs;  // sub-jobs not yet told, in order
};

class WalkPipeline::Turn final : public WalkTurn {
 public:
  Turn(WalkPipeline& pipeline, Entry& entry, bool onDeliveringThread)
      : pipeline_(pipeline), entry_(entry), onDeliveringThread_(onDeliveringThread) {}

  const RunSettings& settings() const override { return pipeline_.run_.settings; }
  bool draw(bool draws) override {
    if (entry_.parent != nullptr) return draws;
    if (entry_.settled) return false;
    entry_.settled = true;
    return pipeline_.draws_.settle(entry_.position, draws);
  }
  bool cutOnInterrupt() const override { return !onDeliveringThread_; }
  void counted(uint32_t attachments) override {
    // On the delivering thread the progress hears it now; a worker's count waits for
    // the job's turn.
    if (onDeliveringThread_) {
      pipeline_.run_.sinks.attachmentsCounted(attachments);
    } else {
      entry_.counted += attachments;
    }
  }
  bool addSubJob(std::unique_ptr<WalkJob> sub) override {
    if (entry_.parent != nullptr) return false;
    return pipeline_.addSub(entry_, std::move(sub));
  }

 private:
  WalkPipeline& pipeline_;
  Entry& entry_;
  const bool onDeliveringThread_;
};

WalkPipeline::WalkPipeline(Run& run, uint32_t threads)
    : run_(run),
      window_(kWindowPerWorker * std::max<uint32_t>(threads, 1)),
      draws_(run.settings, window_) {
  workers_.reserve(threads);
  for (uint32_t i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::exception&) {
      break;  // refused (no threads or no memory left): the threads that started do the work
    }
  }
}

WalkPipeline::~WalkPipeline() {
  stop();
  for (std::thread& worker : workers_) worker.join();
}

void WalkPipeline::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  room_.notify_all();
  ready_.notify_all();
  draws_.cancel();
}

void WalkPipeline::runEntry(Entry& entry, bool onDeliveringThread) {
  entry.lateStart = RtInterruptRequested();
  Turn turn(*this, entry, onDeliveringThread);
  try {
    entry.job->run(turn);
  } catch (...) {
    entry.error = std::current_exception();
  }
  // Every walk position settles its draw, or the draws after it would wait for ever.
  if (entry.parent == nullptr && !entry.settled) {
    entry.settled = true;
    draws_.settle(entry.position, false);
  }
}

void WalkPipeline::tellCounted(Entry& entry) {
  if (entry.counted == 0) return;
  run_.sinks.attachmentsCounted(entry.counted);
  entry.counted = 0;
}

void WalkPipeline::tellBegin(Entry& entry, bool tell, bool done) {
  entry.toldBegin = true;
  if (!tell) return;
  // A job that split may be told while it still runs: its count and its exception wait
  // for its end.
  if (done) {
    if (entry.error) std::rethrow_exception(entry.error);
    tellCounted(entry);
  }
  entry.job->tell(run_);
}

void WalkPipeline::tellEnd(Entry& entry, bool tell) {
  if (!tell) return;
  if (entry.error) std::rethrow_exception(entry.error);
  tellCounted(entry);
  entry.job->tellEnd(run_);
}

void WalkPipeline::tellWhole(Entry& entry, bool tell) {
  tellBegin(entry, tell, true);
  tellEnd(entry, tell);
}

void WalkPipeline::add(std::unique_ptr<WalkJob> job) {
  if (!inlineWalk()) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        if (live_ < window_) {
          push(std::move(job));
          break;
        }
      }
      if (!deliverOne(true)) return;
    }
    work_.notify_one();
    while (deliverOne(false)) {
    }
    return;
  }
  Entry entry;
  entry.job = std::move(job);
  entry.position = tail_++;
  runEntry(entry, true);
  entry.done = true;
  // The job in hand when the interrupt came is told; one begun after it is not.
  const bool tell = !entry.lateStart || entry.job->toldIfInterrupted();
  if (!entry.toldBegin) tellBegin(entry, tell, true);
  tellEnd(entry, tell && !entry.subPassedOver);
}

void WalkPipeline::addFromProducer(std::unique_ptr<WalkJob> job) {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [&] { return stopping_ || live_ < window_; });
  if (stopping_) return;
  push(std::move(job));
  lock.unlock();
  work_.notify_one();
}

void WalkPipeline::push(std::unique_ptr<WalkJob> job) {
  auto entry = std::make_unique<Entry>();
  entry->job = std::move(job);
  entry->position = tail_++;
  queued_.push_back(entry.get());
  top_.push_back(std::move(entry));
  ++live_;
}

bool WalkPipeline::addSub(Entry& parent, std::unique_ptr<WalkJob> job) {
  auto sub = std::make_unique<Entry>();
  sub->job = std::move(job);
  sub->parent = &parent;
  sub->position = parent.position;
  if (inlineWalk()) {
    // The parent's tell comes first; then the sub-job is run and told in its place.
    const bool tell = !parent.lateStart || parent.job->toldIfInterrupted();
    if (!parent.toldBegin) tellBegin(parent, tell, false);
    runEntry(*sub, true);
    const bool tellSub = tell && !sub->lateStart;
    if (!tellSub) parent.subPassedOver = true;
    tellWhole(*sub, tellSub);
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // While the window is full, run queued sub-jobs (they come before everything queued):
  // with every worker splitting, nobody else might. The front job, holding none of its
  // sub-jobs, gets one place beyond the window: the window may be full of jobs after it,
  // which wait for it to end.
  for (;;) {
    if (stopping_) return false;
    if (live_ < window_ || (parent.subs.empty() && top_.front().get() == &parent)) break;
    Entry* other = queuedSubs_.empty() ? nullptr : claim();
    if (other == nullptr) {
      room_.wait(lock);
      continue;
    }
    lock.unlock();
    runEntry(*other, false);
    lock.lock();
    finished(*other);
  }
  const uint64_t index = parent.subsAdded++;
  queuedSubs_.emplace(std::make_pair(parent.position, index), sub.get());
  parent.subs.push_back(std::move(sub));
  parent.begun = true;
  ++live_;
  lock.unlock();
  work_.notify_one();
  ready_.notify_one();
  return true;
}

void WalkPipeline::endWalk() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  ready_.notify_one();
}

WalkPipeline::Entry* WalkPipeline::claim() {
  if (!queuedSubs_.empty()) {
    Entry* entry = queuedSubs_.begin()->second;
    queuedSubs_.erase(queuedSubs_.begin());
    return entry;
  }
  if (queued_.empty()) return nullptr;
  Entry* entry = queued_.front();
  queued_.pop_front();
  return entry;
}

void WalkPipeline::finished(Entry& entry) {
  entry.done = true;
  entry.begun = true;
  ready_.notify_one();
}

void WalkPipeline::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || !queued_.empty() || !queuedSubs_.empty(); });
    if (stopping_) return;
    Entry* entry = claim();
    lock.unlock();
    runEntry(*entry, false);
    lock.lock();
    finished(*entry);
  }
}

bool WalkPipeline::frontStep(Step* step, Entry** entry) {
  if (top_.empty()) return false;
  Entry& front = *top_.front();
  if (!front.toldBegin) {
    *step = Step::Begin;
    *entry = &front;
    return front.begun;
  }
  if (!front.subs.empty()) {
    *step = Step::Sub;
    *entry = front.subs.front().get();
    return (*entry)->done;
  }
  *step = Step::End;
  *entry = &front;
  return front.done;
}

bool WalkPipeline::deliverOne(bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  Step step = Step::Begin;
  Entry* entry = nullptr;
  if (wait) {
    ready_.wait(lock, [&] {
      return stopping_ || frontStep(&step, &entry) || (ended_ && top_.empty());
    });
  }
  if (stopping_ || !frontStep(&step, &entry)) return false;
  const bool done = entry->done;  // a parent may still run while it is told
  lock.unlock();
  // Once the run is interrupted nothing is told any more: a job cut short on a worker
  // must not be told, nor anything after it.
  const bool tell = !RtInterruptRequested() || entry->job->toldIfInterrupted();
  switch (step) {
    case Step::Begin:
      tellBegin(*entry, tell, done);
      return true;  // the front stays until its end
    case Step::Sub:
      tellWhole(*entry, tell);
      break;
    case Step::End:
      tellEnd(*entry, tell);
      break;
  }
  lock.lock();
  if (step == Step::Sub) {
    top_.front()->subs.pop_front();
  } else {
    top_.pop_front();
  }
  --live_;
  lock.unlock();
  room_.notify_all();
  return true;
}

void WalkPipeline::deliverAll() {
  if (inlineWalk()) return;
  while (deliverOne(true)) {
  }
}
