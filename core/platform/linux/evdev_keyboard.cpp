#include "evdev_keyboard.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "hidraw_platform.h"

namespace reader::platform {
namespace {

// Events read at once; more wait for the next read.
constexpr size_t kEventsPerRead = 64;

class EventKeyboard final : public KeyboardInput {
public:
    EventKeyboard(int fd, std::string node) : fd_(fd), node_(std::move(node)) {}
    ~EventKeyboard() override
    {
        if (grabbed_) ::ioctl(fd_, EVIOCGRAB, 0);
        ::close(fd_);
    }

    Status takeExclusively() override
    {
        if (::ioctl(fd_, EVIOCGRAB, 1) != 0) {
            const int error = errno;
            // Another open file holds the grab.
            if (error == EBUSY) return Error{Failure::AccessDenied, error, node_};
            if (error == ENODEV) return Error{Failure::Gone, error, node_};
            return Error{Failure::OpenFailed, error, node_};
        }
        grabbed_ = true;
        return std::nullopt;
    }

    Result<KeyWait> wait(int stopDescriptor, int timeoutMs) override
    {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopDescriptor, POLLIN, 0}};
        const nfds_t watched = stopDescriptor >= 0 ? 2 : 1;
        const int ready = ::poll(fds, watched, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) return KeyWait::Woken;
            return Error{Failure::TransferFailed, errno, node_};
        }
        if (ready == 0) return KeyWait::TimeUp;
        if (watched == 2 && (fds[1].revents & (POLLIN | POLLHUP))) return KeyWait::Stopped;
        hungUp_ = (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        return KeyWait::Keys;
    }

    KeyEvents receive() override
    {
        KeyEvents received;
        // A node that hung up is not read: what it still holds is no card.
        bool gone = std::exchange(hungUp_, false);
        while (!gone) {
            uint8_t chunk[sizeof(input_event) * kEventsPerRead];
            const ssize_t count = ::read(fd_, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno == EAGAIN) break;
            if (count <= 0) {
                gone = true;
                break;
            }
            pending_.insert(pending_.end(), chunk, chunk + count);
        }
        size_t used = 0;
        for (; pending_.size() - used >= sizeof(input_event); used += sizeof(input_event)) {
            input_event event;
            std::memcpy(&event, pending_.data() + used, sizeof event);
            if (event.type == EV_SYN && event.code == SYN_DROPPED)
                received.events.push_back({KeyEvent::Kind::Dropped, 0, 0});
            else if (event.type == EV_KEY)
                received.events.push_back({KeyEvent::Kind::Key, event.code, event.value,
                                           int64_t(event.input_event_sec) * 1'000'000 + event.input_event_usec});
        }
        pending_.erase(pending_.begin(), pending_.begin() + long(used));
        if (gone) received.end = Error{Failure::Gone, ENODEV, node_};
        return received;
    }

private:
    int fd_;
    std::string node_;
    bool grabbed_ = false;
    bool hungUp_ = false;         // the last wait saw the node hang up
    std::vector<uint8_t> pending_;  // a part of an event read so far
};

}  // namespace

Result<std::unique_ptr<KeyboardInput>> openEventKeyboard(const KeyboardInterface& keyboard)
{
    const int fd = ::open(keyboard.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errorFromErrno(errno, Failure::OpenFailed, keyboard.node);
    return std::unique_ptr<KeyboardInput>(std::make_unique<EventKeyboard>(fd, keyboard.node));
}

Result<std::unique_ptr<KeyboardInput>> HidrawPlatform::openKeyboard(const KeyboardInterface& keyboard)
{
    return openEventKeyboard(keyboard);
}

}  // namespace reader::platform
