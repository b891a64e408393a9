/*
 * Turns a CheckReport into one JSON object, text ready to print. reportJson writes the same
 * top-level keys for every report, apart from sandbox, and takes the larger sections from helpers
 * that return null when the report holds nothing for them. The helpers only read the report and
 * share no state, so a new section needs just a helper and an entry in reportJson's list.
 */
#include "check/report_json.h"

#include <nlohmann/json.hpp>

namespace doorman {

namespace {

using nlohmann::ordered_json;

// Keeps the key in the output when there is no value: a file size of 0 prints as 0, an unknown
// size as null.
template <typename T>
ordered_json orNull(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Null as a whole when the report has no such directory. Otherwise only host may be null, and
// problem is written either way.
ordered_json directory(const std::optional<DirectoryReport>& dir) {
  if (!dir) return nullptr;
  return {{"dos", dir->dos}, {"host", orNull(dir->host)},
          {"problem", dir->problem}};
}

// Shared by the values list and by failed, so a value that stopped the reading has the same keys
// as one that was read.
ordered_json dropValue(const DropValueReport& v) {
  return {{"read", v.read}, {"name", v.name}, {"line", v.line},
          {"text", v.text}, {"value", v.value}};
}

ordered_json drop(const CheckReport& r) {
  if (!r.drop) return nullptr;
  // Made an array from the start: a default-constructed value would print as null, not [], when no
  // value was read.
  ordered_json values = ordered_json::array();
  for (const DropValueReport& v : r.drop->values) {
    values.push_back(dropValue(v));
  }
  return {{"name", r.drop->name},
          {"path", r.drop->path},
          {"values", values},
          {"failed", r.drop->failed ? dropValue(*r.drop->failed)
                                    : ordered_json(nullptr)},
          {"portSpeed", r.drop->portSpeed},
          {"linkSpeed", r.drop->linkSpeed},
          {"localTakenAsRemote", r.drop->localTakenAsRemote}};
}

ordered_json user(const CheckReport& r) {
  if (!r.user) return nullptr;
  const UserReport& u = *r.user;
  ordered_json j = {{"record", u.record},
                    {"offset", u.offset},
                    {"pastEnd", u.pastEnd},
                    {"wouldCreate", u.wouldCreate},
                    {"fromDropFile", u.fromDropFile}};
  // The four name keys are left out, not written empty, when the record was not read, so a reader
  // can tell an unread record from one with blank names.
  if (u.read) {
    j["firstName"] = u.firstName;
    j["lastName"] = u.lastName;
    j["subscriptionDate"] = u.subscriptionDate;
    j["alias"] = u.alias;
  }
  return j;
}

// Goes inside the link object, where null means that no pacing was reported.
ordered_json pace(const CheckReport& r) {
  if (!r.pace) return nullptr;
  return {{"speed", r.pace->speed},
          {"source", r.pace->fromConnection ? "connection speed" : "option"},
          {"where", r.pace->where},
          {"bytes", r.pace->bytes},
          {"seconds", r.pace->seconds}};
}

ordered_json link(const CheckReport& r) {
  // Tested before the link itself: a local caller has no line to describe, so the object holds the
  // kind alone.
  if (r.local) return {{"kind", "local"}};
  if (!r.link || !r.request) return nullptr;
  return {{"kind", r.link->kind},
          {"port", r.request->commPort},
          {"line", r.link->line},
          {"description", r.link->description},
          {"source", r.link->source},
          {"speed", r.request->portSpeed},
          {"flowControl", r.request->ctsFlow},
          {"usable", r.link->usable},
          {"checked", r.link->checked},
          {"problem", r.link->problem},
          {"pace", pace(r)}};
}

// A number, "local", or null before the drop file says: the run log's
// port.
ordered_json port(const CheckReport& r) {
  if (!r.port) return nullptr;
  if (*r.port == 0) return "local";
  return *r.port;
}

ordered_json findings(const CheckReport& r) {
  ordered_json list = ordered_json::array();
  for (const Finding& f : r.findings) {
    ordered_json j = {{"line", f.line == 0 ? ordered_json(nullptr)
                                           : ordered_json(f.line)}};
    if (f.column) j["column"] = *f.column;
    j["kind"] = f.kind;
    j["message"] = f.message;
    list.push_back(j);
  }
  return list;
}

}  // namespace

std::string reportJson(const CheckReport& r) {
  ordered_json tried = ordered_json::array();
  for (const std::string& t : r.tried) tried.push_back(t);
  // ordered_json keeps the order of insertion, so the keys print in the order listed here.
  // displayFile is an object even when no name was tried: tried is then [] and chosen and size are
  // null.
  ordered_json j = {
      {"verdict", r.verdict},
      {"reason", r.reason},
      {"endsAtLine", orNull(r.endsAtLine)},
      {"commandLine", r.commandLine},
      {"systemDir", directory(r.systemDir)},
      {"displayDir", directory(r.displayDir)},
      {"dropFile", drop(r)},
      {"displayFile",
       {{"tried", tried},
        {"chosen", orNull(r.chosen)},
        {"size", orNull(r.displaySize)}}},
      {"user", user(r)},
      {"port", port(r)},
      {"link", link(r)},
      {"drainSeconds", orNull(r.drainSeconds)},
      {"drainEstimate", orNull(r.drainEstimate)},
      {"sendSeconds", orNull(r.sendSeconds)},
      {"bytesSent", r.bytesSent},
      {"findings", findings(r)},
      {"linesShown", r.linesShown},
      {"linesInFile", r.facts ? ordered_json(r.facts->lines)
                              : ordered_json(nullptr)},
      {"pauses", r.pauses},
      {"result", r.result},
      {"runReason", r.runReason},
      {"runLog", r.runLog.empty()
                     ? ordered_json(nullptr)
                     : ordered_json{{"target", escapedBytes(r.runLog)},
                                    {"problem", r.runLogProblem}}},
  };
  // Added after the list, so it prints last, and the key is absent when the report says nothing of
  // a sandbox.
  if (r.sandbox) {
    j["sandbox"] = {{"on", r.sandbox->on}, {"reason", r.sandbox->reason}};
  }
  // Texts are escaped to ASCII already; anything else is replaced rather
  // than failing the dump.
  return j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace doorman
