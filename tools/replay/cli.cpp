/*
 * Turns a command line into one of four jobs on recordings: convert, run, synth or sweep. The Add
 * functions bind options to plain structs, which CLI11 fills while parsing, and Main then passes
 * the struct of the chosen subcommand to its worker. A worker settles formats and paths before it
 * reads or makes any frames, writes its results into OutputFile objects, and commits these at the
 * end, so a late refusal still comes before any commit. Helpers turn bad input into a Failure,
 * which travels up to Main to be printed and turned into an exit status.
 */
#include "cli.hpp"

#include "boxes.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <CLI/CLI.hpp>

#include "input_text.hpp"
#include "mot_score.hpp"
#include "mot_text.hpp"
#include "output.hpp"
#include "perturb.hpp"
#include "recording.hpp"
#include "replay.hpp"
#include "settings.hpp"
#include "summary.hpp"
#include "svg.hpp"
#include "sweep.hpp"
#include "synth.hpp"
#include "threads.hpp"

namespace qor_replay {

namespace {

// A failure worded for the user; exit status 2 means nothing was written.
struct Failure {
  // Main returns this value. The failures thrown below carry 2, while 1 is what Main gives for
  // other standard exceptions.
  int status;
  std::string message;
  bool located = false;  // already starts with FILE:LINE
};

// The kind of detection an option names.
enum class DetectionKind { kFaces, kBodies, kEither };

// A choice among names, each standing for a value: the name is checked and
// turned into its value as the command line is parsed; anything else is
// refused as "NAME not in {a,b}".
template <class T>
CLI::Validator Choice(const std::vector<std::pair<std::string, T>>& names) {
  // Builds the text for error messages and the validator's description: the names faces and bodies
  // give {faces,bodies}. The opening brace comes with the first name, so names must not be empty.
  std::string list;
  for (const auto& n : names) list += (list.empty() ? "{" : ",") + n.first;
  list += "}";
  const CLI::CheckedTransformer transform(names);
  // The lambda captures by copy because the validator lives on in the option after this function
  // has returned.
  return CLI::Validator(
      [names, transform, list](std::string& input) {
        // CheckedTransformer on its own also accepts the value behind a name, such as the number
        // of an enumerator, so the input is compared with the names first. For CLI11 an empty
        // result means accepted, and any other text is the error.
        const bool named = std::any_of(names.begin(), names.end(), [&](const auto& n) { return n.first == input; });
        return named ? transform(input) : input + " not in " + list;
      },
      list);
}

const std::vector<std::pair<std::string, DetectionKind>> kKindNames = {{"faces", DetectionKind::kFaces},
                                                                       {"bodies", DetectionKind::kBodies}};

// --as, --kind: faces or bodies, shown in --help as TEXT.
CLI::Option* AddKindOption(CLI::App* app, const std::string& name, DetectionKind* kind, const std::string& help) {
  // The option is returned so that a caller can chain its own default text or callback onto it.
  return app->add_option(name, *kind, help)->transform(Choice(kKindNames))->type_name("TEXT");
}

// --to, --format: a format name, kept with whether it was given.
struct FormatChoice {
  Format format = Format::kJsonLines;
  // Lets OutputFormat tell an explicit jsonl from the initial value of format, which is the same.
  bool given = false;
};

void AddFormatOption(CLI::App* app, const std::string& name, FormatChoice* choice, bool raw,
                     const std::string& help) {
  // With raw false the name raw is refused during parsing. A file name can still lead to that
  // format, which is why PlanRun tests for it again.
  std::vector<std::pair<std::string, Format>> names = {{"jsonl", Format::kJsonLines}};
  if (raw) names.emplace_back("raw", Format::kRaw);
  names.emplace_back("mot", Format::kMot);
  // The callback keeps the choice pointer and runs during parsing, so the struct must stay at the
  // same address until then.
  app->add_option(name, choice->format, help)
      ->transform(Choice(names))
      ->option_text("TEXT")
      ->each([choice](const std::string&) { choice->given = true; });
}

// Options shared by the subcommands that read recordings.
struct InputOptions {
  DetectionKind as = DetectionKind::kFaces;
  // Convert needs to know whether --as was typed: without it the kind written as MOTChallenge text
  // follows the detections, although as already holds kFaces.
  bool asGiven = false;
  // Far below any realistic conf, so no row is skipped unless the option is given. The empty
  // default_str in Add keeps this number out of the help.
  double minConf = -1e300;
  // 0 stands for the default. It passes through CapThreads and the minimum in Read unchanged,
  // since 0 is never more than the core count.
  unsigned threads = 0;

  // The options keep references to these members, and the --as callback keeps this, so the object
  // must not be moved or copied away between Add and the parse.
  void Add(CLI::App* app) {
    AddKindOption(app, "--as", &as, "MOTChallenge rows are read as faces or bodies (and convert writes that kind as MOTChallenge text; by default the kind the recording holds)")
        ->default_str("faces")
        ->each([this](const std::string&) { asGiven = true; });
    app->add_option("--min-conf", minConf, "skip MOTChallenge rows whose conf is below this (1 for ground truth files; default none)")
        ->default_str("");
    app->add_option("--threads", threads, "threads reading JSON Lines (default one per core)");
  }
  ReadOptions Read() const {
    ReadOptions r;
    r.motAsBodies = as == DetectionKind::kBodies;
    r.motMinConf = minConf;
    // Main has already capped the number with a warning; this minimum holds the same limit for any
    // caller that did not.
    r.threads = std::min(threads, CoreCount());
    return r;
  }
};

// More threads than cores gain nothing and may not all start.
unsigned CapThreads(const char* option, unsigned n, const Io& io) {
  // On 8 cores, 16 gives a warning and 8, while 8 or less comes back as it is, including 0 for the
  // default.
  const unsigned cores = CoreCount();
  if (n <= cores) return n;
  io.err << "qor_replay: " << option << " " << n << " is more than the " << cores
         << " cores; using " << cores << "\n";
  return cores;
}

// An empty path means that the option was not given, so it is answered before CheckOutput sees it.
bool IsStandardOutput(const std::string& path) {
  return !path.empty() && CheckOutput(path).kind == OutputKind::kStandardOutput;
}

// Text written to standard output, checked as any output.
void PrintOut(const std::string& text, const Io& io) { WriteWhole("-", text, io.out); }

// Ends in a Failure marked as located, so Main prints the reader's message without putting the
// program name before FILE:LINE.
Recording Load(const std::string& path, const InputOptions& in) {
  try {
    return ReadRecording(path, in.Read());
  } catch (const BadInput& e) {
    throw Failure{2, e.what(), true};
  }
}

// The format given with --to (--format), else the one the file's name says.
Format OutputFormat(const FormatChoice& named, const std::string& path) {
  // The order decides: a named format wins without a look at the path, then the kind of output is
  // tested, and the name is consulted last, for outputs that replace a file. A name that
  // FormatForName refuses becomes a Failure with status 2.
  try {
    if (named.given) return named.format;
    // A device, a pipe or standard output has no name that says: JSON Lines.
    if (CheckOutput(path).kind != OutputKind::kReplace) return Format::kJsonLines;
    return FormatForName(path);
  } catch (const std::invalid_argument& e) {
    throw Failure{2, e.what()};
  }
}

// Any failure of stat counts as absent, not just a missing file; a directory that may not be
// searched gives false too.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Adds one option per entry of kSettings and binds it to the slot of text with the same index. The
// vector must already hold kSettingCount strings and must not be resized before the parse, as the
// options refer to its elements.
void AddSettingOptions(CLI::App* app, std::vector<std::string>* text, bool lists) {
  for (int s = 0; s < kSettingCount; ++s) {
    std::string help = std::string(kSettings[s].meaning) + "; " + kSettings[s].accepted + ", default " + LibraryDefault(s);
    if (lists) help += kSettings[s].arity == 1 ? " (list: a,b,c)" : " (list: a,b:c,d)";
    app->add_option(std::string("--") + kSettings[s].option, (*text)[static_cast<size_t>(s)], help);
  }
}

ExecuteFlags ParseFlagsOption(const std::string& flags) {
  try {
    return ParseFlags(flags);
  } catch (const std::invalid_argument& e) {
    throw Failure{2, std::string("--flags: ") + e.what()};
  }
}

// Turns the option texts into values by index. An empty text means the option was not given, and
// its slot keeps what a new Settings holds. The first text that does not parse ends the command,
// with the option's name in the message.
Settings ParseSettings(const std::vector<std::string>& text, const std::string& flags) {
  Settings settings;
  for (int s = 0; s < kSettingCount; ++s) {
    const std::string& t = text[static_cast<size_t>(s)];
    if (t.empty()) continue;
    try {
      settings.values[static_cast<size_t>(s)] = ParseSettingValue(t, kSettings[s].arity);
    } catch (const std::invalid_argument& e) {
      throw Failure{2, std::string("--") + kSettings[s].option + " " + e.what()};
    }
  }
  settings.flags = ParseFlagsOption(flags);
  return settings;
}

// Picks the source in order: the file given with --people, then the file that belongs to the
// recording's name, then the estimates in the recording itself. A given file is read without
// testing that it exists, so a wrong name is reported and not passed over. Standard input has no
// neighbouring file to look for.
People LoadPeople(const Recording& rec, const std::string& recordingPath, const std::string& given) {
  const std::string path = !given.empty() ? given : PeoplePathFor(recordingPath);
  // The size limit handed to ReadWholeFile below is 64 << 20, that is 67108864 bytes or 64 MiB.
  if (!given.empty() || (recordingPath != "-" && Exists(path))) {
    try {
      // A people file is a few kilobytes.
      return ParsePeople(path, ReadWholeFile(path, 64u << 20));
    } catch (const BadInput& e) {
      throw Failure{2, e.what(), true};
    }
  }
  return PeopleFromEstimates(rec);
}

// What run and sweep share: the recording, the settings, the truth figures.
struct ReplayOptions {
  std::string recording;
  // One text per setting, indexed like kSettings, empty when not given. It gets its full size here
  // because AddSettingOptions binds options to the elements.
  std::vector<std::string> settingText = std::vector<std::string>(static_cast<size_t>(kSettingCount));
  std::string flags = "all";
  std::string peopleFile;
  int64_t viewGap = 30;
  bool quiet = false;
  std::string gt;
  double iou = 0.5;
  // kEither means the user did not choose, and ScoresBodies then decides from the recording's
  // content.
  DetectionKind kind = DetectionKind::kEither;
  InputOptions in;

  // With lists true, as sweep passes it, the help of each setting describes a list of values; run
  // passes false and takes one value each.
  void Add(CLI::App* app, bool lists) {
    app->add_option("RECORDING", recording, "recording to replay, read once (- for standard input)")->required();
    AddSettingOptions(app, &settingText, lists);
    app->add_option("--flags", flags, "ExecuteFlags names to turn on, comma-separated, or all / none");
    app->add_option("--people", peopleFile, "what each real person is (default RECORDING's .people.json when present)");
    app->add_option("--view-gap", viewGap, "frames a person may be undetected and still in view")->check(CLI::NonNegativeNumber);
    app->add_flag("-q,--quiet", quiet, "no progress line");
    app->add_option("--gt", gt, "MOTChallenge ground truth to score the reported boxes against (the gt.* figures)");
    AddKindOption(app, "--kind", &kind, "the objects that MOTChallenge output and the gt.* figures are of (default faces when the recording holds any, else bodies)")
        ->default_str("");
    app->add_option("--iou", iou, "IoU a reported box needs with a true box to match it")
        ->check(CLI::Range(0.0, 1.0))->capture_default_str();
    in.Add(app);
  }

  // The files read, which no output may replace.
  std::vector<std::string> Inputs() const {
    // The people file derived from the recording's name is listed even when --people names
    // another, so an output cannot land on it either. Empty strings stand for inputs that were not
    // given.
    return {recording, peopleFile, recording == "-" ? std::string() : PeoplePathFor(recording), gt};
  }
};

// Whether MOTChallenge output and the ground-truth scores take the bodies:
// when asked, or when the recording holds bodies and no faces.
bool ScoresBodies(const Recording& rec, DetectionKind kind) {
  // An explicit kind wins. Otherwise 0 faces and 40 bodies give true, 3 faces and 40 bodies give
  // false, and a recording with no detections gives false.
  if (kind != DetectionKind::kEither) return kind == DetectionKind::kBodies;
  return rec.faces.empty() && !rec.bodies.empty();
}

// A recording read, with what the summary needs beside it.
struct Loaded {
  Recording rec;
  People people;
  GroundTruth gt;
  // Holds pointers to people and gt of this same object once LoadReplay has filled it, so a copied
  // or moved Loaded would point into the old one.
  SummaryOptions options;
};

// Allocates the result on the heap so that the pointers set in options stay valid when ownership
// passes to the caller.
std::unique_ptr<Loaded> LoadReplay(const ReplayOptions& o) {
  std::unique_ptr<Loaded> l(new Loaded);
  l->rec = Load(o.recording, o.in);
  l->options.viewGap = o.viewGap;
  // The people pointer is set only when the recording carries the truth. Without it, --people is
  // not read and options.people keeps its initial value.
  if (l->rec.HasTruth()) {
    l->people = LoadPeople(l->rec, o.recording, o.peopleFile);
    l->options.people = &l->people;
  }
  if (!o.gt.empty()) {
    try {
      l->gt = ReadGroundTruth(o.gt);
    } catch (const BadInput& e) {
      throw Failure{2, e.what(), true};
    }
    l->options.gt = &l->gt;
    l->options.gtThreshold = o.iou;
    // Uses the same rule as the MOTChallenge writer in Run, so the gt figures and the written rows
    // are about the same kind of detection.
    l->options.gtBodies = ScoresBodies(l->rec, o.kind);
  }
  return l;
}

struct RunOptions {
  ReplayOptions common;
  std::string output;
  FormatChoice format;
  std::string summaryJson;
  std::string svg;
  std::string html;
  std::string window;
  // A negative number means no particular track: PlanRun and Run test for track >= 0 before they
  // check it.
  int32_t track = -1;
};

// --window START:END in seconds.
void ParseWindow(const std::string& text, TimelineOptions* t) {
  // Splits at the first colon and requires strtod to consume each half whole. 10:20.5 gives 10 and
  // 20.5, while 5s:9 stops at the s and 1:2:3 stops at the second colon, so both are refused.
  const size_t colon = text.find(':');
  char* end = nullptr;
  bool ok = colon != std::string::npos;
  if (ok) {
    const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
    t->windowStart = strtod(a.c_str(), &end);
    ok = !a.empty() && *end == '\0';
    t->windowEnd = strtod(b.c_str(), &end);
    // The test for an empty half is needed because strtod consumes nothing there and already
    // stands at the terminator. The isfinite tests are needed because strtod also reads inf and
    // nan.
    ok = ok && !b.empty() && *end == '\0' && std::isfinite(t->windowStart) && std::isfinite(t->windowEnd) &&
         t->windowStart >= 0 && t->windowEnd > t->windowStart;
  }
  if (!ok) throw Failure{2, "--window " + text + ": expected START:END, seconds, 0 <= START < END"};
}

// What run checks before anything is read: the settings (a warning
// printed), the results' format, --track and --window, the paths.
struct RunPlan {
  Settings settings;
  Format format = Format::kJsonLines;
  // Only the window is filled in here. Run adds the track, kinds, view gap, people and flags once
  // the recording is loaded.
  TimelineOptions timeline;
};

RunPlan PlanRun(const RunOptions& o, const Io& io) {
  const ReplayOptions& c = o.common;
  RunPlan plan;
  plan.settings = ParseSettings(c.settingText, c.flags);
  const Settings& settings = plan.settings;
  // An empty answer means accepted. A refusal ends the command, whereas a warning is printed and
  // the run goes on.
  const std::string refused = CheckSettings(settings);
  if (!refused.empty()) throw Failure{2, refused};
  const std::string warning = SettingsWarning(settings);
  if (!warning.empty()) io.err << warning << "\n";
  if (!o.output.empty()) {
    plan.format = OutputFormat(o.format, o.output);
    // The --format option of run does not offer raw, so this is reached through the name of the
    // output file.
    if (plan.format == Format::kRaw) throw Failure{2, o.output + ": results are written as JSON Lines or MOTChallenge text"};
  }
  if (o.track >= 0 && o.svg.empty() && o.html.empty()) throw Failure{2, "--track: it picks the track of --svg and --html"};
  if (!o.window.empty()) ParseWindow(o.window, &plan.timeline);
  CheckOutputs({{"-o", o.output}, {"--summary-json", o.summaryJson}, {"--svg", o.svg}, {"--html", o.html}}, c.Inputs());
  return plan;
}

// Nothing reported of a kind the recording holds, written as MOTChallenge
// text: most often MOTChallenge rows read as faces (the default) replayed
// with bodyTracking alone. Refused, naming the cause.
void CheckSomethingReported(const RunOptions& o, const Recording& rec, const Settings& settings, bool bodies,
                            const MotResultWriter* mot) {
  // Needs to run after the replay, when the row count is known, and before the outputs are
  // committed. The writer is null unless MOTChallenge text was asked for. A recording that holds
  // none of this kind may give an empty file; 500 faces held and 0 rows written are refused.
  const size_t held = bodies ? rec.bodies.size() : rec.faces.size();
  if (mot != nullptr && mot->Rows() == 0 && held > 0) {
    const char* what = bodies ? "bodies" : "faces";
    // Any flag value other than 1 counts as off here. It only chooses between the two causes named
    // in the message.
    const bool off = (bodies ? settings.flags.bodyTracking : settings.flags.faceTracking) != 1;
    throw Failure{2, o.output + ": no " + what + " reported of the " + std::to_string(held) + " in the recording: " +
                         (off ? std::string(bodies ? "bodyTracking" : "faceTracking") +
                                    " is off (MOTChallenge rows are read as faces unless --as bodies)"
                              : std::string("the library refused every frame"))};
  }
}

// Every output is complete before the first replaces its old file.
void WriteRunOutputs(const RunOptions& o, const Io& io, const Settings& settings, const Figures& figures,
                     OutputFile* results, const Timeline* timeline) {
  // The results file may be null, and so may the timeline. The vector holds plain pointers, so the
  // owners of the files made here are declared outside the blocks and live until CommitAll
  // returns.
  const ReplayOptions& c = o.common;
  std::vector<OutputFile*> outputs;
  if (results != nullptr) outputs.push_back(results);
  std::unique_ptr<OutputFile> svg, html, json;
  if (timeline && !o.svg.empty()) {
    svg.reset(new OutputFile(o.svg, io.out));
    // Both drawings come from the same Timeline and get the figures, so the summary must be
    // finished before this function is called.
    svg->Write(timeline->Render(&figures));
    outputs.push_back(svg.get());
  }
  if (timeline && !o.html.empty()) {
    html.reset(new OutputFile(o.html, io.out));
    html->Write(timeline->RenderHtml(&figures));
    outputs.push_back(html.get());
  }
  if (!o.summaryJson.empty()) {
    json.reset(new OutputFile(o.summaryJson, io.out));
    json->Write(SummaryJson(figures, c.recording, settings));
    outputs.push_back(json.get());
  }
  CommitAll(outputs);
}

// The summary, on standard error when an output is on standard output:
// one stream, one format.
void PrintRunSummary(const RunOptions& o, const Io& io, const Recording& rec, const Settings& settings,
                     const Figures& figures, bool outputOnStdout) {
  const ReplayOptions& c = o.common;
  // The text is collected first, so that it can go whole to either stream and, for standard
  // output, through the checked write in PrintOut.
  std::ostringstream text;
  if (rec.clampedValues > 0) {
    text << "MOTChallenge import: " << rec.clampedValues << " values brought into range\n";
  }
  PrintSummary(figures, c.recording + " (" + settings.Describe() + ")", text);
  if (outputOnStdout) {
    io.err << text.str();
  } else {
    PrintOut(text.str(), io);
  }
}

int Run(const RunOptions& o, const Io& io) {
  const ReplayOptions& c = o.common;
  // Comes before the loading, so a wrong option is reported without waiting for a large recording.
  const RunPlan plan = PlanRun(o, io);
  const Settings& settings = plan.settings;
  const Format format = plan.format;
  TimelineOptions timelineOptions = plan.timeline;
  const std::unique_ptr<Loaded> loaded = LoadReplay(c);
  const Recording& rec = loaded->rec;

  std::unique_ptr<OutputFile> results;
  // Opened after the recording has been read, so input that fails to load ends the command with no
  // results file opened.
  if (!o.output.empty()) results.reset(new OutputFile(o.output, io.out));
  const bool outputOnStdout =
      IsStandardOutput(o.output) || IsStandardOutput(o.summaryJson) || IsStandardOutput(o.svg) ||
      IsStandardOutput(o.html);

  // One Replayer serves the whole recording. The recording in loaded is declared earlier than the
  // replayer and the sinks, so it is destroyed after them.
  Replayer replayer(settings);
  Summary summary(rec, settings, loaded->options);
  const bool bodies = ScoresBodies(rec, c.kind);
  // Constructed in every run but handed to output only for MOTChallenge text. Otherwise output.mot
  // is not set, which CheckSomethingReported takes as nothing to check.
  MotResultWriter mot(rec, bodies);
  Progress progress(io.err, io.errIsTerminal && !c.quiet, rec.FrameCount(), "frames");
  ReplayOutput output;
  output.sinks.push_back(&summary);
  const std::string title = "qor_replay run " + c.recording + " (" + settings.Describe() + ")";
  std::unique_ptr<Timeline> timeline;
  if (!o.svg.empty() || !o.html.empty()) {
    timelineOptions.track = o.track;
    // Each kind is drawn unless the other one was asked for, so without --kind the timeline takes
    // both. MOTChallenge output, in contrast, always takes one.
    timelineOptions.faces = c.kind != DetectionKind::kBodies;
    timelineOptions.bodies = c.kind != DetectionKind::kFaces;
    timelineOptions.viewGap = c.viewGap;
    timelineOptions.people = loaded->options.people;
    timelineOptions.flags = settings.flags;
    timeline.reset(new Timeline(rec, title, timelineOptions));
    output.sinks.push_back(timeline.get());
  }
  if (results) {
    output.file = results.get();
    // Either mot or jsonFlags is set, according to the format, and both only when there is a
    // results file.
    if (format == Format::kMot) {
      output.mot = &mot;
    } else {
      output.jsonFlags = &settings.flags;
    }
  }
  output.progress = &progress;
  ReplayAll(rec, &replayer, output);
  progress.Finish();
  // The order matters from here: the figures exist only after the whole replay, the two checks may
  // still refuse, and only then are the outputs written and committed.
  const Figures figures = summary.Finish();
  CheckSomethingReported(o, rec, settings, bodies, output.mot);
  // Tracking identifiers are known only after the replay, so an unknown --track cannot be refused
  // in PlanRun.
  if (timeline && o.track >= 0 && !timeline->HasTrack(o.track)) {
    throw Failure{2, "--track " + std::to_string(o.track) + ": no such tracking identifier in this replay"};
  }
  WriteRunOutputs(o, io, settings, figures, results.get(), timeline.get());
  PrintRunSummary(o, io, rec, settings, figures, outputOnStdout);
  return 0;
}

struct ConvertOptions {
  std::string input;
  std::string output;
  FormatChoice to;
  Perturbation perturb;
  InputOptions in;
};

int Convert(const ConvertOptions& o, const Io& io) {
  // Settles the format and checks the paths before reading, since the encoder and the output are
  // made along the way, during the read.
  const Format format = OutputFormat(o.to, o.output);
  CheckOutputs({{"OUT", o.output}}, {o.input});
  // MOTChallenge text holds one kind: the one --as names, else the kind of
  // the first detections read (bodies when they are bodies alone).
  std::unique_ptr<RecordingEncoder> encoder;
  bool motBodies = o.in.as == DetectionKind::kBodies;
  // The encoder can be made at once unless the output is MOTChallenge text and --as was not given.
  // In that case it waits for the first block with detections.
  if (format != Format::kMot || o.in.asGiven) encoder.reset(new RecordingEncoder(format, motBodies));
  int64_t held = 0, written = 0;
  std::unique_ptr<OutputFile> out;
  std::string buffer;
  // An encoder made later gets no Header call. That happens for MOTChallenge text alone, as the
  // other formats have their encoder by now.
  if (encoder) encoder->Header(&buffer);
  int64_t clamped = 0;
  // With both at 0 the blocks are encoded as read, without a pass through the perturber.
  const bool perturbed = o.perturb.noise > 0 || o.perturb.drop > 0;
  Perturber perturber(o.perturb);
  try {
    // Frames are written as they are read, a block at a time.
    ReadRecordingBlocks(o.input, o.in.Read(), [&](const Recording& read, size_t first) {
      // Opened when the first block arrives, so input that fails before that opens no output.
      if (!out) out.reset(new OutputFile(o.output, io.out));
      const Recording block = perturbed ? perturber.Apply(read) : Recording();
      const Recording& frames = perturbed ? block : read;
      clamped += frames.clampedValues;
      // Looks at the frames after perturbation, so dropped detections do not count. Faces win when
      // a block has both kinds: 2 faces and 5 bodies select faces, and later blocks do not change
      // the choice.
      if (!encoder && (!frames.faces.empty() || !frames.bodies.empty())) {
        motBodies = frames.faces.empty();
        encoder.reset(new RecordingEncoder(format, motBodies));
      }
      // held counts both kinds and written just the chosen one. They differ in meaning only for
      // MOTChallenge text, and the test after the loop uses them for that format alone.
      held += static_cast<int64_t>(frames.faces.size() + frames.bodies.size());
      written += static_cast<int64_t>(motBodies ? frames.bodies.size() : frames.faces.size());
      // While there is no encoder the loop is skipped. Those frames have no detections and so no
      // MOTChallenge rows, and numbering stays right because first + i counts from the start of
      // the recording.
      for (size_t i = 0; encoder && i < frames.FrameCount(); ++i) {
        encoder->Frame(frames, i, first + i, &buffer);
        // Passing text on at 1 MiB keeps the buffer small however long the recording is.
        if (buffer.size() >= (1u << 20)) {
          out->Write(buffer);
          buffer.clear();
        }
      }
    });
  } catch (const BadInput& e) {
    throw Failure{2, e.what(), true};
  }
  // With 200 bodies read and --as faces, written is 0 and held is 200, so the command stops before
  // the commit and suggests --as bodies. Input without any detections passes and gives an output
  // without rows.
  if (format == Format::kMot && written == 0 && held > 0) {
    throw Failure{2, o.output + ": no " + std::string(motBodies ? "bodies" : "faces") + " to write of the " +
                         std::to_string(held) + " detections read: --as " + (motBodies ? "faces" : "bodies") +
                         " writes the others"};
  }
  // Covers input that delivered no block at all: the output is still made, with the header if the
  // format has one.
  if (!out) out.reset(new OutputFile(o.output, io.out));
  out->Write(buffer);
  out->Commit();
  if (clamped > 0) io.err << "MOTChallenge import: " << clamped << " values brought into range\n";
  return 0;
}

struct SweepOptions {
  ReplayOptions common;
  std::vector<std::string> metrics;
  std::string csv;
  std::string sort;
  std::string html;
  // 0 is the default and goes through CapThreads unchanged; Sweep receives it as it is.
  unsigned jobs = 0;
};

// The listed values of each setting, checked as lists.
std::vector<std::vector<std::vector<int32_t>>> SettingLists(const ReplayOptions& c) {
  // The levels are setting, listed value, and the numbers of one value. With arity 1 the text
  // 1,2,3 lists three values of one number; with arity 2 the text 1,2:3,4 lists two values of two
  // numbers. A setting that was not given keeps an empty list.
  std::vector<std::vector<std::vector<int32_t>>> lists(static_cast<size_t>(kSettingCount));
  for (int s = 0; s < kSettingCount; ++s) {
    const std::string& t = c.settingText[static_cast<size_t>(s)];
    if (t.empty()) continue;
    try {
      lists[static_cast<size_t>(s)] = ParseSettingList(t, kSettings[s].arity);
    } catch (const std::invalid_argument& e) {
      throw Failure{2, std::string("--") + kSettings[s].option + " " + e.what()};
    }
  }
  return lists;
}

// Every combination is checked by the library; each distinct warning is
// printed once.
void CheckCombinations(const std::vector<Settings>& combinations, const Io& io) {
  // Warnings are gathered in the order of first appearance and printed after the loop, so a
  // refused combination ends the command with its own message alone.
  std::vector<std::string> warnings;
  for (const Settings& combination : combinations) {
    const std::string refused = CheckSettings(combination);
    if (!refused.empty()) throw Failure{2, refused};
    const std::string warning = SettingsWarning(combination);
    if (!warning.empty() && std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) {
      warnings.push_back(warning);
    }
  }
  for (const std::string& w : warnings) io.err << w << "\n";
}

// The columns: --metrics (each a figure of this recording), else the
// default ones.
std::vector<std::string> SweepColumns(const SweepOptions& o, const Figures& figures) {
  // --metrics "" asks for the default columns, as no --metrics does.
  const bool defaultMetrics = std::all_of(o.metrics.begin(), o.metrics.end(), [](const std::string& m) { return m.empty(); });
  std::vector<std::string> metrics;
  if (defaultMetrics) {
    metrics = DefaultMetrics(figures);
  } else {
    for (const std::string& m : o.metrics) {
      if (!m.empty()) metrics.push_back(m);
    }
    // The first unknown key ends the command, and the message lists every key the recording does
    // have. Order and repeats of the given keys are kept.
    for (const std::string& m : metrics) {
      if (figures.Find(m) != nullptr) continue;
      std::string known;
      for (const Metric& x : figures.metrics) known += (known.empty() ? "" : ", ") + x.key;
      throw Failure{2, "--metrics: no figure \"" + m + "\" (this recording has: " + known + ")"};
    }
  }
  return metrics;
}

// --sort names a figure or a setting.
void CheckSortColumn(const std::string& sort, const Figures& figures) {
  // An empty name means no sorting was asked for. A figure is looked up first, and the setting
  // names are searched only when no figure matches.
  if (!sort.empty() && figures.Find(sort) == nullptr) {
    bool setting = false;
    for (int s = 0; s < kSettingCount; ++s) setting = setting || sort == kSettings[s].option;
    if (!setting) throw Failure{2, "--sort: no figure or setting \"" + sort + "\""};
  }
}

int RunSweep(const SweepOptions& o, const Io& io) {
  const ReplayOptions& c = o.common;
  const std::vector<std::vector<std::vector<int32_t>>> lists = SettingLists(c);
  // Counted before the combinations are built, because the product grows fast: three settings with
  // 100 values each already make 1000000. UINT64_MAX is treated as a count too large to state.
  const uint64_t count = CombinationCount(lists);
  if (count > kMaxCombinations) {
    throw Failure{2, "sweep: " + (count == UINT64_MAX ? std::string("more than 2^64") : std::to_string(count)) +
                         " combinations; at most " + std::to_string(kMaxCombinations) + " are replayed"};
  }
  const ExecuteFlags flags = ParseFlagsOption(c.flags);
  CheckOutputs({{"--csv", o.csv}, {"--html", o.html}}, c.Inputs());
  const std::vector<Settings> combinations = Combinations(lists, flags);
  CheckCombinations(combinations, io);
  const std::unique_ptr<Loaded> loaded = LoadReplay(c);
  const Recording& rec = loaded->rec;
  // The total counts a frame once per combination, so 50 combinations of 1000 frames make 50000.
  // The cast makes the product 64 bits wide.
  Progress progress(io.err, io.errIsTerminal && !c.quiet,
                    static_cast<uint64_t>(combinations.size()) * rec.FrameCount(), "frames");
  const std::vector<Figures> figures =
      Sweep(rec, combinations, loaded->options, CapThreads("--jobs", o.jobs, io), &progress);
  progress.Finish();
  // The keys are looked up in the figures of the first combination, so there must be at least one.
  // This has to wait for the replay, since the available figures are known only then.
  const std::vector<std::string> metrics = SweepColumns(o, figures[0]);
  CheckSortColumn(o.sort, figures[0]);
  std::vector<OutputFile*> outputs;
  std::unique_ptr<OutputFile> csv, html;
  if (!o.csv.empty()) {
    csv.reset(new OutputFile(o.csv, io.out));
    csv->Write(SweepCsv(combinations, figures, metrics, o.sort));
    outputs.push_back(csv.get());
  }
  if (!o.html.empty()) {
    html.reset(new OutputFile(o.html, io.out));
    // Takes no sort column, unlike the CSV and the table, as the page can be sorted by the reader.
    html->Write(SweepHtml("qor_replay sweep " + c.recording, combinations, figures, metrics));
    outputs.push_back(html.get());
  }
  CommitAll(outputs);
  const std::string table = c.recording + ": " + std::to_string(combinations.size()) + " combinations, " +
                            std::to_string(rec.FrameCount()) + " frames\n" +
                            SweepTable(combinations, figures, metrics, o.sort);
  // With the CSV or the page on standard output, the table goes to standard error.
  if (IsStandardOutput(o.csv) || IsStandardOutput(o.html)) {
    io.err << table;
  } else {
    PrintOut(table, io);
  }
  return 0;
}

struct SynthCommand {
  SynthOptions options;
  // Kept as text so that ParseSeed sees exactly what was typed. It starts as the default seed of
  // SynthOptions, which the help can then show.
  std::string seed = std::to_string(SynthOptions().seed);
  std::string output;
  FormatChoice format;
};

// A seed from 0 to 2^64 - 1, in decimal.
uint64_t ParseSeed(const std::string& text) {
  // Allowing only digits matters because strtoull accepts a sign and would wrap -1 round to 2^64 -
  // 1. The limit is 20 characters, the length of 18446744073709551615.
  const bool digits = !text.empty() && text.size() <= 20 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  // strtoull does not clear errno on success, so an old ERANGE would look like an overflow.
  // 18446744073709551616 also has 20 digits and is caught by this test alone.
  errno = 0;
  const unsigned long long v = digits ? strtoull(text.c_str(), nullptr, 10) : 0;
  if (!digits || errno == ERANGE) {
    throw Failure{2, "--seed: \"" + EscapeText(text) + "\" is not a whole number from 0 to 18446744073709551615"};
  }
  return static_cast<uint64_t>(v);
}

int Synth(const SynthCommand& c, const Io& io) {
  const Format format = OutputFormat(c.format, c.output);
  SynthOptions options = c.options;
  options.seed = ParseSeed(c.seed);
  // The people and ground truth files take their names from the recording's name. Standard output
  // offers none, so the recording is then written alone and both paths stay empty.
  const bool withPeople = !IsStandardOutput(c.output);
  const std::string peoplePath = withPeople ? PeoplePathFor(c.output) : std::string();
  const std::string gtPath = withPeople ? GroundTruthPathFor(c.output) : std::string();
  CheckOutputs({{"-o", c.output}, {"its people file", peoplePath}, {"its ground truth file", gtPath}}, {});
  // The frames go to the file as they are made: memory for one frame, not
  // the scene.
  OutputFile out(c.output, io.out);
  // The false selects faces for MOTChallenge text, the same kind as the boxes in the ground truth
  // file.
  const RecordingEncoder encoder(format, false);
  std::string buffer;
  encoder.Header(&buffer);
  // Replaced for each frame and so holds a single one, which is why the encoder is given index 0
  // in it, while number counts the frames of the scene from 0.
  Recording one;
  size_t number = 0;
  // The people's true face boxes as MOTChallenge ground truth, the truth as
  // the id: scenes are scored like any recording (run --gt).
  std::unique_ptr<OutputFile> gt;
  if (withPeople) gt.reset(new OutputFile(gtPath, io.out));
  std::string gtBuffer;
  // Turns a centre and size into a corner: x = 100 and size = 40 give a left edge of 80, passed
  // doubled as 160, while width and height are passed as 40. Halving an odd size rounds down, so
  // 41 gives 80 too. Frame 0 becomes 1, as MOTChallenge counts frames from 1.
  const auto truthBoxes = [&](int64_t frame, int32_t person, int32_t x, int32_t y, int32_t size) {
    // Considered, a pedestrian, wholly visible.
    AppendMotRow(&gtBuffer, frame + 1, person, 2 * static_cast<int64_t>(x - size / 2),
                 2 * static_cast<int64_t>(y - size / 2), size, size, ",1,1,1\n");
    // The pointer may be used here without a test because this callback is handed to Synthesize
    // only when gt exists.
    if (gtBuffer.size() >= (1u << 20)) {
      gt->Write(gtBuffer);
      gtBuffer.clear();
    }
  };
  // The people come back only after the last frame, so the people file is written after the
  // recording.
  const People people = Synthesize(
      options,
      [&](const FrameResult& frame, int64_t t, const int32_t* faceTruth, const int32_t* bodyTruth) {
        one = Recording();
        one.AddFrame(frame, t, faceTruth, bodyTruth);
        encoder.Frame(one, 0, number++, &buffer);
        if (buffer.size() >= (1u << 20)) {
          out.Write(buffer);
          buffer.clear();
        }
      },
      gt ? SynthTruthSink(truthBoxes) : SynthTruthSink());
  // The callbacks pass text on only from 1 MiB upwards, so the rest is still in the buffers, and
  // for a short scene that is everything.
  out.Write(buffer);
  std::vector<OutputFile*> outputs{&out};
  if (gt) {
    gt->Write(gtBuffer);
    outputs.push_back(gt.get());
  }
  std::unique_ptr<OutputFile> peopleFile;
  if (withPeople) {
    peopleFile.reset(new OutputFile(peoplePath, io.out));
    peopleFile->Write(EncodePeople(people));
    outputs.push_back(peopleFile.get());
  }
  // The files of one scene are committed together, after each has been written in full.
  CommitAll(outputs);
  return 0;
}

// The subcommands and their options, each filling its options' struct.
CLI::App* AddConvert(CLI::App* app, ConvertOptions* convert) {
  CLI::App* convertCmd = app->add_subcommand("convert", "convert a recording between JSON Lines, raw records and MOTChallenge text");
  convertCmd->add_option("IN", convert->input, "recording to read (- for standard input)")->required();
  convertCmd->add_option("OUT", convert->output, "file to write (- for standard output)")->required();
  AddFormatOption(convertCmd, "--to", &convert->to, true, "format of OUT when its name does not say: jsonl, raw or mot");
  convertCmd->add_option("--noise", convert->perturb.noise, "move every detection by normal noise of this standard deviation, in percent of its larger side, on x, y and size")
      ->check(CLI::Range(0.0, 100.0))->capture_default_str();
  convertCmd->add_option("--drop", convert->perturb.drop, "drop each detection with this chance, in percent")
      ->check(CLI::Range(0.0, 100.0))->capture_default_str();
  convertCmd->add_option("--seed", convert->perturb.seed, "the same seed gives the same noise and drops")->capture_default_str();
  convert->in.Add(convertCmd);
  return convertCmd;
}

CLI::App* AddRun(CLI::App* app, RunOptions* run) {
  CLI::App* runCmd = app->add_subcommand("run", "replay a recording through the library and summarise the outcome");
  // The recording and the settings are bound here, one value per setting; sweep makes the same
  // call with lists.
  run->common.Add(runCmd, false);
  runCmd->add_option("-o,--output", run->output, "write the results frame by frame (.jsonl, or .txt for MOTChallenge; - for standard output)");
  AddFormatOption(runCmd, "--format", &run->format, false, "format of -o when its name does not say: jsonl or mot");
  runCmd->add_option("--summary-json", run->summaryJson, "write the summary figures as JSON");
  runCmd->add_option("--svg", run->svg, "draw the timeline: one lane per tracking identifier, and one track's age, gender and user");
  runCmd->add_option("--html", run->html, "the timeline as one self-contained HTML page: zoom and pan, a track picker, the summary table");
  runCmd->add_option("--window", run->window, "START:END in seconds: the lanes of the timeline show this window (default the whole, or its first 300 identifiers)");
  runCmd->add_option("--track", run->track, "the track of the timeline's lower panels (default -1: the longest)");
  return runCmd;
}

CLI::App* AddSynth(CLI::App* app, SynthCommand* synth) {
  CLI::App* synthCmd = app->add_subcommand("synth", "write a synthetic recording with the real person on every face and body");
  synthCmd->add_option("-o,--output", synth->output, "recording to write (its .people.json beside it says what each person is)")->required();
  AddFormatOption(synthCmd, "--to", &synth->format, true, "format when the name does not say: jsonl, raw or mot");
  // The number options below are bound straight into this struct, while --seed goes to its text
  // and reaches the struct through ParseSeed.
  SynthOptions& so = synth->options;
  synthCmd->add_option("--seed", synth->seed, "the same seed gives the same bytes (0 to 2^64 - 1)");
  synthCmd->add_option("--people", so.people, "people in view at once, at most")->check(CLI::Range(1, QOR_MAX_FACES));
  synthCmd->add_option("--population", so.population, "distinct people; the others come back")->check(CLI::Range(1, 100000));
  synthCmd->add_option("--frames", so.frames, "frames to write")->check(CLI::Range(int64_t{0}, int64_t{100000000}));
  synthCmd->add_option("--fps", so.fps, "frames per second")->check(CLI::Range(1, 1000));
  synthCmd->add_option("--miss-rate", so.missRate, "per mille of frames in which a face miss of 1 to 8 frames starts")->check(CLI::Range(0, 1000));
  synthCmd->add_option("--position-noise", so.positionNoise, "pixels of jitter in position and size")->check(CLI::Range(0, 200));
  synthCmd->add_option("--estimate-noise", so.estimateNoise, "percent of wrong gender, expression and user estimates; age jitters by half as many years")->check(CLI::Range(0, 100));
  synthCmd->add_option("--pause", so.pause, "milliseconds, at most, before someone steps into a free place")->check(CLI::Range(0, 3600000));
  synthCmd->add_option("--crossings", so.crossings, "percent of walks on the lane of someone walking the other way")->check(CLI::Range(0, 100));
  return synthCmd;
}

CLI::App* AddSweep(CLI::App* app, SweepOptions* sweep) {
  CLI::App* sweepCmd = app->add_subcommand("sweep", "replay every combination of listed settings and tabulate the figures");
  sweep->common.Add(sweepCmd, true);
  // The delimiter splits a,b into two keys. Without allow_extra_args(false) a vector option would
  // also swallow the words after it, so in --metrics a,b rec.jsonl the recording would be taken as
  // a third key.
  sweepCmd->add_option("--metrics", sweep->metrics, "columns: summary figure keys, comma-separated (see run --summary-json)")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->option_text("TEXT");
  sweepCmd->add_option("--csv", sweep->csv, "also write the table as CSV");
  sweepCmd->add_option("--html", sweep->html, "also write the table as one self-contained HTML page, sortable by any column");
  sweepCmd->add_option("--sort", sweep->sort, "order the rows by this column, best first (a figure key or a setting name)");
  sweepCmd->add_option("--jobs", sweep->jobs, "combinations replayed at once (default one per core)");
  return sweepCmd;
}

}  // namespace

int Main(int argc, const char* const* argv, const Io& io) {
  CLI::App app{"qor_replay: replays recordings of camera-module frames through libqor"};
  app.name("qor_replay");
  // Exactly one subcommand must be given. The option defaults set next must come before the Add
  // calls, because a CLI11 subcommand copies them from its parent when it is created.
  app.require_subcommand(1);
  // --help shows the default of every option that has one.
  app.option_defaults()->always_capture_default();
  // These structs are filled through references held by the options, so they are made before the
  // subcommands and stay in place until the work is done.
  ConvertOptions convert;
  RunOptions run;
  SynthCommand synth;
  SweepOptions sweep;
  CLI::App* convertCmd = AddConvert(&app, &convert);
  CLI::App* runCmd = AddRun(&app, &run);
  CLI::App* synthCmd = AddSynth(&app, &synth);
  CLI::App* sweepCmd = AddSweep(&app, &sweep);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help prints the help of the subcommand it follows, with status 0.
    const int status = app.exit(e, io.out, io.err);
    // CLI11 has a code of its own for each kind of parse error; they are all folded into 2 here.
    return status == 0 ? 0 : 2;
  }
  try {
    if (convertCmd->parsed()) {
      // Capped here, after parsing, so the warning appears once and before any work. Synth reads
      // no recording and has no such option.
      convert.in.threads = CapThreads("--threads", convert.in.threads, io);
      return Convert(convert, io);
    }
    if (runCmd->parsed()) {
      run.common.in.threads = CapThreads("--threads", run.common.in.threads, io);
      return Run(run, io);
    }
    if (synthCmd->parsed()) return Synth(synth, io);
    if (sweepCmd->parsed()) {
      sweep.common.in.threads = CapThreads("--threads", sweep.common.in.threads, io);
      return RunSweep(sweep, io);
    }
  } catch (const Failure& f) {
    // Failure does not derive from std::exception and needs its own handler. The handlers for
    // particular types stand before the general one because the first that matches is taken, and
    // they decide between status 2 and 1.
    io.err << (f.located ? "" : "qor_replay: ") << f.message << "\n";
    return f.status;
  } catch (const OutputRefused& e) {
    io.err << "qor_replay: " << e.what() << "\n";
    return 2;
  } catch (const BadInput& e) {
    io.err << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    io.err << "qor_replay: " << e.what() << "\n";
    return 1;
  }
  // Not reached in practice, as require_subcommand(1) makes the parse fail when no subcommand is
  // given.
  return 2;
}

}  // namespace qor_replay
