// The printer's side of the job language: takes a job's statements in
// order, checks each against the language (order, words, values, counted
// data, a page within its media) and hands the decoded pages to a sink.
// A malformed statement ends the job refused; the reader never trusts a
// length or a size before it has checked it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "printlang/job.h"
#include "printlang/raster_lines.h"
#include "printlang/statement.h"

namespace printlang {

class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void jobStarted(const JobSettings& settings) = 0;
  virtual void pageStarted(const PageHeader& header) = 0;
  virtual void line(std::span<const std::uint8_t> bits) = 0;
  virtual void pageEnded() = 0;
  virtual void jobEnded() = 0;
};

class JobReader {
 public:
  explicit JobReader(PageSink& sink) : sink_(sink) {}

  // Takes one statement (no query). An error text when it does not fit the
  // job where it stands; the reader is then back before a job.
  std::optional<std::string> take(const Statement& statement);
  // Whether a job is open (after "Event=StartOfJob;", before its end).
  bool inJob() const { return state_ != State::Idle; }
  // The open job ends without its end (a cancel).
  void abandon();

 private:
  enum class State { Idle, Settings, PageHeader, PageData };

  std::optional<std::string> event(std::string_view value);
  std::optional<std::string> setting(const Statement& statement);
  std::optional<std::string> pageItem(const Statement& statement);
  std::optional<std::string> beginData();
  std::optional<std::string> refuse(std::string problem);

  PageSink& sink_;
  State state_ = State::Idle;
  JobSettings settings_;
  unsigned seenSettings_ = 0;
  PageHeader header_;
  unsigned seenItems_ = 0;
  std::optional<LineDecoder> decoder_;
};

// Reads a whole job from `bytes`: one job, nothing before or after it.
// An error text when it is not one well-formed job.
std::optional<std::string> readWholeJob(std::string_view bytes, PageSink& sink);

}  // namespace printlang
