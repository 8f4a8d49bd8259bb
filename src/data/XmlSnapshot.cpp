#include "data/XmlSnapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "data/NumberText.h"
#include "data/SampleArray.h"

namespace ostrimo::data {

std::string XmlSnapshotText(const XmlDataFields& fields, const SampleArray& samples) {
  XmlDataFields f = fields;
  f.Sample = 0;
  std::string text = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n";
  text.reserve(text.size() + 160 + 28 * samples.Size());
  text += std::string("<") + XmlDataItem::ElementName() + DataAttributes(f) + ">\r\n";
  for (std::size_t i = 0; i < samples.Size(); ++i) {
    text += "<Sample Value=\"";
    AppendGeneral(text, static_cast<double>(samples[i]));
    text += "\"/>\r\n";
  }
  text += std::string("</") + XmlDataItem::ElementName() + ">\r\n";
  return text;
}

platform::ErrorCode WriteXmlSnapshot(const std::string& path, const XmlDataFields& fields,
                                     const SampleArray& samples) {
  const std::string text = XmlSnapshotText(fields, samples);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return platform::FromErrno(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return platform::FromErrno(err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return platform::FromErrno(errno);
  return platform::kErrorSuccess;
}

}  // namespace ostrimo::data
