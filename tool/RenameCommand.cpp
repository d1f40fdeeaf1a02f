// Gives entries new names; their data stays where it is.
//
// The names come in pairs, OLD then NEW, and each pair applies to the table the earlier
// ones left, so `a tmp b a tmp b` swaps two entries. Every name the run mentions is looked
// up in one pass; from then on the run follows, for each of those names, which entries
// hold it. The DIR file is rewritten once at the end, and the lines come after that
// commit, since each one reports a name that is only there once the DIR file says so.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Commands.h"
#include "CommitRule.h"
#include "EntryNames.h"
#include "FileNames.h"
#include "NameText.h"

namespace tool {

namespace {

// One name of a pair as the run reads it.
struct TPairName {
  std::string Shown;    // as the line shows it
  std::string Stored;   // as the archive spells it (the ANSI code page on Windows)
  std::string Key;      // the name rule's key: how it reads once stored, letters folded
  const char* Refusal;  // why it names nothing, with Shown's text as the subject; or null
};

// The name an argument stands for, in `name.Stored`, and its text in `name.Shown`; the
// refusal when it stands for none. An item of a --null list (os::TArgument::Stored) is a
// stored name's bytes already; other text goes through the code page.
const char* ReadName(const os::TArgument& argument, std::string text, TPairName& name) {
  if (argument.Stored) {
    name.Stored = std::move(text);
    std::string scratch;
    name.Shown = std::string(os::TextFromName(name.Stored, scratch));
    return nullptr;
  }
  name.Shown = std::move(text);
  if (!argument.Exact)
    return kNotWholeText;
  return os::NameFromText(name.Shown, name.Stored) ? nullptr : kNotInCodePage;
}

// OLD: a typed name's file-name part, as the other modes take it, and never a pattern; a
// stored name whole.
TPairName OldName(const os::TArgument& argument) {
  TPairName old;
  old.Refusal =
      ReadName(argument, argument.Stored ? argument.Text : FileNamePart(argument.Text), old);
  old.Key = archive::FoldedName(archive::StoredNameText(old.Stored));
  return old;
}

// NEW: the whole argument, under add's rules for names, so a separator is refused rather
// than dropped.
TPairName NewName(const os::TArgument& argument) {
  TPairName name;
  name.Refusal = ReadName(argument, argument.Text, name);
  if (name.Refusal == nullptr)
    name.Refusal = NewEntryNameRefusal(name.Stored, name.Shown);
  name.Key = archive::FoldedName(name.Stored);
  return name;
}

}  // namespace

void RunRenameCommand(TCommandContext& context) {
  const std::vector<os::TArgument>& arguments = context.Arguments;
  const std::size_t first = context.Mode.FirstName;
  if ((arguments.size() - first) % 2 != 0) {
    // A usage error, found once the lists are read: nothing is renamed.
    context.Out.WriteLine("ERROR: Unpaired Name Specified: " + arguments.back().Text);
    return;
  }
  context.ShowUsage = false;
  archive::TVYX3Archive& archive = context.Archive;
  std::vector<TPairName> olds, news;
  for (std::size_t i = first; i < arguments.size(); i += 2) {
    olds.push_back(OldName(arguments[i]));
    news.push_back(NewName(arguments[i + 1]));
  }

  // Which entries hold each name the run mentions, as the table stands before it.
  std::vector<archive::TLookup> lookups;
  for (const std::vector<TPairName>* names : {&olds, &news}) {
    for (const TPairName& name : *names) {
      if (name.Refusal == nullptr)
        lookups.push_back({archive::TLookup::TKind::Name, name.Stored});
    }
  }
  const std::vector<std::vector<archive::TArchiveEntry>> found = archive.Table().Find(lookups);
  std::unordered_map<std::string, std::vector<std::int32_t>> holders;
  std::size_t lookup = 0;
  for (const std::vector<TPairName>* names : {&olds, &news}) {
    for (const TPairName& name : *names) {
      if (name.Refusal != nullptr)
        continue;
      std::vector<std::int32_t>& indexes = holders[name.Key];
      indexes.clear();
      for (const archive::TArchiveEntry& entry : found[lookup])
        indexes.push_back(entry.Index);
      ++lookup;
    }
  }

  std::vector<TPendingLine> lines;
  bool renamed = false;
  for (std::size_t p = 0; p < olds.size(); ++p) {
    const TPairName& old = olds[p];
    const TPairName& name = news[p];
    const std::string both = old.Shown + " -> " + name.Shown;
    const std::string refused = "ERROR: Cannot Rename Entry: " + both;
    if (old.Refusal != nullptr) {
      lines.push_back(
          {"ERROR: Not Found In Archive: " + old.Shown, TFailureCause{old.Shown, old.Refusal}});
      continue;
    }
    std::vector<std::int32_t>& held = holders[old.Key];
    if (held.empty()) {
      lines.push_back({"ERROR: Not Found In Archive: " + old.Shown, std::nullopt});
    } else if (name.Refusal != nullptr) {
      lines.push_back({refused, TFailureCause{name.Shown, name.Refusal}});
    } else if (held.size() > 1) {
      // Which of them was meant, no name can tell.
      lines.push_back(
          {refused, TFailureCause{old.Shown,
                                  "Name is held by " + std::to_string(held.size()) + " entries"}});
    } else {
      const std::int32_t index = held.front();
      std::vector<std::int32_t>& taken = holders[name.Key];
      // The entry itself may keep its name in other letter case.
      if (!taken.empty() && !(taken.size() == 1 && taken.front() == index)) {
        lines.push_back({refused, TFailureCause{name.Shown, "Name is held by another entry"}});
        continue;
      }
      holders[old.Key].clear();
      holders[name.Key] = {index};
      archive.RenameEntry(index, name.Stored);
      renamed = true;
      lines.push_back({"SUCCESS: Renamed In Archive: " + both, std::nullopt});
    }
  }
  const bool allowed = CommitIfAllowed(context, AnyError(lines), [&] {
    if (renamed)
      archive.PurgeDeleted();
  });
  context.Out.WritePending(lines);
  EndOfCommit(context, allowed);
}

}  // namespace tool
