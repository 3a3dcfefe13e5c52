/*
 * Turns a node's ownership, mode bits and ACL into one line of text. describeAccess calls stat
 * first and stops there with the error if that fails; otherwise it joins the owner, group and mode
 * with what aclText decodes from the raw attribute bytes. Ids become names through the system's
 * user and group databases, and stay numbers where no entry is found.
 */
#include "node_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace provision::diagnosis {
namespace {

// The kernel's form of an access ACL (system.posix_acl_access): a 4-byte
// version, then 8-byte entries of tag, permissions and id, little-endian.
constexpr char kAclAttribute[] = "system.posix_acl_access";
constexpr size_t kAclHeaderSize = 4;
constexpr size_t kAclEntrySize = 8;
constexpr uint16_t kAclUser = 0x02;   // a named user
constexpr uint16_t kAclGroup = 0x08;  // a named group

std::string groupName(unsigned gid)
{
    const group* entry = ::getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

std::string modeText(mode_t mode)
{
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : "-";
    const char* letters = "rwxrwxrwx";
    // The mask starts at the owner's read bit and moves right in step with the letters: 0660 gives
    // "rw-rw----".
    for (int bit = 0; bit < 9; ++bit) text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
}

std::string permissions(uint16_t bits)
{
    return std::string(bits & 4 ? "r" : "-") + (bits & 2 ? "w" : "-") + (bits & 1 ? "x" : "-");
}

// The named users and groups of the ACL; the owner, group and other
// entries repeat the mode.
std::string aclText(const std::string& node)
{
    std::vector<uint8_t> bytes(1024);
    const ssize_t size = ::getxattr(node.c_str(), kAclAttribute, bytes.data(), bytes.size());
    // The signed cast matters: a failed getxattr returns -1, which an unsigned comparison would
    // take for a huge size.
    if (size < ssize_t(kAclHeaderSize)) return "no ACL";
    std::string text;
    // A trailing piece shorter than an entry is left unread; 44 bytes hold the header and five
    // entries, at 4, 12, 20, 28 and 36.
    for (size_t at = kAclHeaderSize; at + kAclEntrySize <= size_t(size); at += kAclEntrySize) {
        const uint16_t tag = uint16_t(bytes[at] | bytes[at + 1] << 8);
        const uint16_t perm = uint16_t(bytes[at + 2] | bytes[at + 3] << 8);
        // The top byte is widened before its shift, since 0x80 or more would reach the sign bit of
        // an int.
        const uint32_t id = uint32_t(bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                                     uint32_t(bytes[at + 7]) << 24);
        if (tag != kAclUser && tag != kAclGroup) continue;
        text += (text.empty() ? "" : ",") + std::string(tag == kAclUser ? "user:" : "group:") +
                (tag == kAclUser ? userName(id) : groupName(id)) + ":" + permissions(perm);
    }
    return text.empty() ? "no ACL" : "ACL " + text;
}

}  // namespace

std::string userName(unsigned uid)
{
    const passwd* entry = ::getpwuid(uid);
    // Either way the result is a string of its own, so a later getpwuid that reuses its static
    // buffer cannot change it.
    return entry ? entry->pw_name : std::to_string(uid);
}

std::string describeAccess(const std::string& node)
{
    struct stat info {};
    // stat follows symbolic links, so a link is described by its target.
    if (::stat(node.c_str(), &info) != 0) return std::string("cannot be looked at: ") + std::strerror(errno);
    return "owned by " + userName(info.st_uid) + ":" + groupName(info.st_gid) + ", mode " +
           modeText(info.st_mode) + ", " + aclText(node);
}

}  // namespace provision::diagnosis
