/*
 * Checks the lines shown for a phone's reason codes, how a file's kind is found, and what transfer
 * cards contain. The kinds run from a table, while the cards are compared field by field,
 * including the fields that must stay empty.
 */
#include "app/phone/file_cards.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(FileCards, ReasonTextsAndKinds) {
  EXPECT_EQ(transfer_error_text("busy", "Pixel"), "Pixel is receiving other files; try again in a moment");
  EXPECT_EQ(transfer_error_text("too_big", "Pixel"), "It's over 1 GB");
  EXPECT_EQ(transfer_error_text("no_space", "Pixel"), "Pixel is out of space");
  EXPECT_EQ(transfer_error_text("cancelled", "Pixel"), "Stopped on Pixel");
  // Differs from the known reason by its capital alone and so gets the general line.
  EXPECT_EQ(transfer_error_text("Cancelled", "Pixel"), "Something went wrong; try again");
  EXPECT_EQ(transfer_error_text("", "Pixel"), "Something went wrong; try again");

  struct Case {
    const char* name;
    const char* mime;
    FileKind kind;
  };
  const FileKind photo{"Photo", "builtin:image"}, video{"Video", "builtin:video"}, audio{"Audio", "builtin:music"},
      pdf{"PDF", "builtin:download"}, file{"File", "builtin:download"};
  // The mixed cases fix the order of the checks: "clip.mp4" with an image type is a photo, while
  // "paper.PDF" with a plain text type is still a PDF by its extension.
  const Case cases[] = {
      {"a.bin", "IMAGE/png", photo},  {"IMG.HEIC", "", photo},        {"clip.mp4", "image/jpeg", photo},
      {"a.txt", "video/mp4", video},  {"v.3GP", "", video},           {"song", "audio/ogg", audio},
      {"memo.AMR", "", audio},        {"doc", "application/pdf", pdf}, {"paper.PDF", "text/plain", pdf},
      {"archive.zip", "", file},      {"noextension", "", file},      {"photo.jpg.zip", "", file},
      {".png", "", photo},
  };
  for (const Case& c : cases) EXPECT_EQ(file_kind(c.name, c.mime), c.kind) << c.name << " " << c.mime;
}

TEST(FileCards, TheReceivingCardShowsProgress) {
  // One of two mebibytes has arrived, so the progress is exactly 0.5 and can be compared without a
  // tolerance.
  const ActivityInput card = receiving_card("pivra.phone.file-in.1", "Pixel", "report.pdf", 2 * 1048576, 1048576);
  EXPECT_EQ(card.title, "Receiving report.pdf");
  EXPECT_EQ(card.subtitle, "from Pixel \xC2\xB7 1.0 MB of 2.0 MB");
  EXPECT_EQ(card.icon, "builtin:download");
  EXPECT_EQ(card.template_, ActivityTemplate::progress);
  EXPECT_EQ(card.state, ActivityState::active);
  EXPECT_EQ(card.progress, 0.5);
  EXPECT_EQ(card.ttl, 120.0);
  EXPECT_EQ(card.source, "pivra.phone");
  // A size of zero must give full progress and not the result of a division by zero.
  EXPECT_EQ(receiving_card("x", "P", "empty", 0, 0).progress, 1.0);
  EXPECT_EQ(receiving_card("x", "P", "grown", 10, 15).progress, 1.0) << "never above 1";

  const ActivityInput plain = file_transfer_card("id", std::string(300, 'n'), "", "builtin:phone");
  // The sum counts bytes: the ellipsis is one character but takes three bytes in UTF-8.
  EXPECT_EQ(plain.title.size(), 109u + 3);  // 109 letters and "…"
  EXPECT_FALSE(plain.subtitle);
  EXPECT_FALSE(plain.state);
  EXPECT_FALSE(plain.ttl);
  EXPECT_FALSE(plain.actions);
}

} // namespace
} // namespace pivra
