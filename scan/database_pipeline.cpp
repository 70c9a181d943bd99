// DatabasePipeline: workers scan databases side by side; one thread tells them in walk
// order.
#include "scan/database_pipeline.h"

#include <exception>

namespace {

// Databases in the window per worker: enough that a worker rarely waits for a slow
// database ahead of it to be told, few enough that memory stays small.
constexpr size_t kWindowPerWorker = 4;

}  // namespace

DatabasePipeline::DatabasePipeline(Run& run, uint32_t threads)
    : run_(run),
      draws_(run.settings, kWindowPerWorker * threads),
      slots_(kWindowPerWorker * threads),
      done_(kWindowPerWorker * threads, false) {
  workers_.reserve(threads);
  for (uint32_t i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::exception&) {
      break;  // refused (no threads or no memory left): the threads that started do the work
    }
  }
}

DatabasePipeline::~DatabasePipeline() {
  stop();
  for (std::thread& worker : workers_) worker.join();
}

void DatabasePipeline::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  room_.notify_all();
  draws_.cancel();
}

bool DatabasePipeline::reserve(std::unique_lock<std::mutex>& lock) {
  room_.wait(lock, [&] { return stopping_ || tail_ - head_ < slots_.size(); });
  return !stopping_;
}

void DatabasePipeline::add(const char* path) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!reserve(lock)) return;
  // The place is the producer's until tail_ moves past it: workers and the delivering
  // thread look only below tail_.
  at(tail_).setDatabase(path);
  ++tail_;
  lock.unlock();
  work_.notify_one();
}

void DatabasePipeline::addRefused(const char* path, RtStatus status, bool evenIfInterrupted) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!reserve(lock)) return;
  at(tail_).setRefused(path, status, evenIfInterrupted);
  done_[tail_ % slots_.size()] = true;
  // Its draw is settled at once: it never opens, so it never draws.
  const uint64_t position = tail_++;
  lock.unlock();
  draws_.settle(position, false);
  ready_.notify_one();
}

void DatabasePipeline::endWalk() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  ready_.notify_one();
}

void DatabasePipeline::work() {
  const RunSettings& settings = run_.settings;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || claimed_ < tail_; });
    if (stopping_) return;
    const uint64_t position = claimed_++;
    ScannedDatabase& database = at(position);
    if (database.refused()) continue;  // done when added
    lock.unlock();
    try {
      database.scan(settings, draws_, position);
    } catch (...) {
      database.scanFailed(std::current_exception());
    }
    lock.lock();
    done_[position % slots_.size()] = true;
    // Only the front database can be told; the others wait for it anyway.
    if (position == head_) ready_.notify_one();
  }
}

bool DatabasePipeline::deliverOne(bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto frontDone = [&] { return head_ < tail_ && done_[head_ % slots_.size()]; };
  if (wait) ready_.wait(lock, [&] { return frontDone() || (ended_ && head_ == tail_); });
  if (!frontDone()) return false;
  ScannedDatabase& database = at(head_);
  lock.unlock();
  // Once the run is interrupted no database is told any more, as in the serial walk,
  // whose interrupt takes effect at the database it would open next: what is told is
  // the walk up to there.
  if (!RtInterruptRequested() || database.toldIfInterrupted()) database.tell(run_);
  database.reset();
  lock.lock();
  done_[head_ % slots_.size()] = false;
  ++head_;
  lock.unlock();
  room_.notify_one();
  return true;
}

void DatabasePipeline::deliverReady() {
  while (deliverOne(false)) {
  }
}

void DatabasePipeline::makeRoom() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tail_ - head_ < slots_.size()) return;
    }
    deliverOne(true);
  }
}

void DatabasePipeline::deliverAll() {
  while (deliverOne(true)) {
  }
}
