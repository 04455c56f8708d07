/*
 * Exercises the graphics library end to end on a real device: it uploads bytes, copies them into
 * mappable buffers and compares what comes back. A fixture opens a fresh instance, adapter, device
 * and queue for each device test. Most read-backs follow one path: record a copy on an encoder,
 * submit it on the queue, request a map, run poll_wait so the map callback fires, then look at the
 * mapped range. Other tests count submissions, watch device lifetime through a weak pointer, or
 * provoke refusals and compare the exact message caught by an error scope. Two plain tests at the
 * end need no device.
 */
#include "qel_gfx/gfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel_gfx {
namespace {

// The suite's environment points Vulkan at lavapipe alone.
class Lavapipe : public ::testing::Test {
 protected:
  // A failed ASSERT here returns at once and leaves the later handles empty. GoogleTest then skips
  // the test body, so the bodies can dereference the optionals without checking them.
  void SetUp() override {
    // The streamed message is evaluated when the assertion fails and not otherwise, so error() is
    // not reached on a result that holds a value.
    auto instance = Instance::create(InstanceDescriptor{});
    ASSERT_TRUE(instance) << instance.error();
    auto adapter = instance->request_adapter({PowerPreference::HighPerformance, false});
    ASSERT_TRUE(adapter) << adapter.error();
    auto opened = adapter->request_device({"qel", adapter->limits()});
    ASSERT_TRUE(opened) << opened.error();
    adapter_.emplace(*adapter);
    device_.emplace(opened->first);
    queue_.emplace(opened->second);
  }

  // The usage names copy source and neither sampling nor render attachment. The refusal tests
  // depend on that, so adding usages here would make their bind group and render pass valid.
  Texture texture(std::uint32_t width, std::uint32_t height, std::uint32_t layers = 1) {
    return device_->create_texture(
        {"test", {width, height, layers}, TextureFormat::Rgba8Unorm, usage::kCopySrc});
  }

  // Empty until SetUp fills them. Members are destroyed in reverse order, so the queue handle goes
  // first, then the device, then the adapter.
  std::optional<Adapter> adapter_;
  std::optional<Device> device_;
  std::optional<Queue> queue_;
};

TEST_F(Lavapipe, TheDeviceTakesTheAdaptersOwnLimits) {
  EXPECT_TRUE(adapter_->info().cpu);
  EXPECT_EQ(adapter_->info().backend, "Vulkan");
  EXPECT_EQ(device_->label(), "qel");
  EXPECT_EQ(device_->limits(), adapter_->limits());
  EXPECT_GE(device_->limits().max_texture_dimension_2d, 4096u);
  // Raising one field by one is enough: every other limit still equals the adapter's, so the
  // refusal shows that this field is compared by itself.
  Limits beyond = adapter_->limits();
  beyond.max_texture_array_layers++;
  const auto refused = adapter_->request_device({"qel", beyond});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the requested limits exceed the adapter's");
}

// Each source row is 8 bytes (2 pixels of 4 bytes), while the buffer holds rows 256 bytes apart,
// so the read-back offsets differ from the offsets in the source.
TEST_F(Lavapipe, WrittenLayersComeBackThroughAMappedBuffer) {
  const Texture layered = texture(2, 2, 2);
  std::vector<std::uint8_t> pixels(16);
  for (std::uint32_t layer = 0; layer < 2; layer++) {
    // Layer 0 holds 0 to 15 and layer 1 holds 100 to 115, so a byte's value tells which layer and
    // position it came from, and none overflows eight bits.
    for (std::size_t i = 0; i < pixels.size(); i++)
      pixels[i] = static_cast<std::uint8_t>(layer * 100 + i);
    queue_->write_texture(layered, layer, pixels, 8, {2, 2, 1});
  }
  // Two layers of two rows at 256 bytes a row need 1024 bytes, which is 256 * 4.
  const Buffer buffer =
      device_->create_buffer({"read", 256 * 4, usage::kMapRead | usage::kCopyDst});
  CommandEncoder encoder = device_->create_command_encoder();
  encoder.copy_texture_to_buffer(layered, buffer, 0, 256, 2, {2, 2, 2});
  queue_->submit(encoder.finish());
  // A Buffer is a handle: the copy refers to the same storage, as the reads below show, and unlike
  // the const original it can be mapped.
  Buffer mapped = buffer;
  std::optional<std::expected<void, Error>> outcome;
  mapped.map_read([&](std::expected<void, Error> done) { outcome = done; });
  // map_read only files the request. The callback runs later, inside poll_wait, so the captured
  // outcome must stay alive until then.
  EXPECT_FALSE(outcome);
  ASSERT_TRUE(device_->poll_wait());
  // The first half checks that the callback ran at all, the second that it reported success.
  ASSERT_TRUE(outcome && *outcome);
  const auto bytes = mapped.mapped_range();
  ASSERT_TRUE(bytes);
  EXPECT_EQ((*bytes)[0], 0);
  // Row 1 starts at 256 and pixel 1 is 4 bytes further. In the source that is byte 8 + 4 = 12 of
  // layer 0.
  EXPECT_EQ((*bytes)[256 + 4], 12);         // layer 0, row 1, pixel 1
  // Layer 1 starts after two rows, at 512. Its row 1, byte 7 is source byte 8 + 7 = 15, and 100 +
  // 15 = 115.
  EXPECT_EQ((*bytes)[512 + 256 + 7], 115);  // layer 1, row 1, pixel 1, alpha
  mapped.unmap();
  EXPECT_FALSE(mapped.mapped_range());
}

// Work not yet run keeps what it uses alive, the device among it. Once a device's last Device
// and Queue handles go, its pending work is run out: the device lives on only while an object
// made from it does, and ends with the last of them.
TEST_F(Lavapipe, ADeviceEndsWithItsLastHandleAndObjectThoughWorkWasPending) {
  struct Case {
    // Doubles as the trace label, so a failure names the kind of pending work.
    const char* name;
    // Leaves work behind on the given device and returns without waiting. Handles made inside the
    // function are gone by the time the caller starts dropping its own.
    std::function<void(Device&, Queue&, const Texture&)> pending;
  };
  const std::vector<std::uint8_t> pixels(16, 0x5A);
  // The first case does nothing itself: whatever creating the texture left pending is the work
  // under test.
  const Case cases[] = {
      {"a texture's first commands", [](Device&, Queue&, const Texture&) {}},
      {"queue writes not yet submitted",
       [&](Device&, Queue& queue, const Texture& kept) {
         queue.write_texture(kept, 0, pixels, 8, {2, 2, 1});
       }},
      {"a submission not yet waited for",
       [](Device& device, Queue& queue, const Texture& kept) {
         // The local handle dies when the lambda returns, while the submitted copy may still be
         // writing into the buffer.
         const Buffer into =
             device.create_buffer({"read", 256 * 2, usage::kMapRead | usage::kCopyDst});
         CommandEncoder encoder = device.create_command_encoder();
         encoder.copy_texture_to_buffer(kept, into, 0, 256, 2, {2, 2, 1});
         queue.submit(encoder.finish());
       }},
      {"a map never completed",
       [](Device& device, Queue&, const Texture&) {
         // Nobody polls afterwards, so this callback is still outstanding when the device's
         // handles are dropped.
         Buffer into = device.create_buffer({"read", 256, usage::kMapRead | usage::kCopyDst});
         into.map_read([](std::expected<void, Error>) {});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens its own device, since the fixture's handles would keep a shared one alive
    // and the final check could not hold.
    auto opened = adapter_->request_device({"own", adapter_->limits()});
    ASSERT_TRUE(opened) << opened.error();
    // Moved, not copied: opened stays in scope until the end of the iteration, and a handle left
    // in it would keep the state from expiring.
    std::optional<Device> device(std::move(opened->first));
    std::optional<Queue> queue(std::move(opened->second));
    // A weak pointer observes the state without adding an owner, so expired() turns true exactly
    // when the last owner lets go.
    const std::weak_ptr<DeviceState> watched = device->state();
    std::optional<Texture> kept = device->create_texture(
        {"kept", {2, 2, 1}, TextureFormat::Rgba8Unorm, usage::kCopySrc | usage::kCopyDst});
    c.pending(*device, *queue, *kept);
    // The three resets peel off one holder at a time, queue before texture, so each check in
    // between has a single known reason for the state to be alive.
    device.reset();
    EXPECT_FALSE(watched.expired()) << "the queue handle still holds it";
    queue.reset();
    EXPECT_FALSE(watched.expired()) << "the texture still holds it";
    kept.reset();
    EXPECT_TRUE(watched.expired());
  }
}

// Queue writes of every size in a row each land whole, whatever was written before them: small
// after large, a texture's between buffers', and one larger than any kept staging.
TEST_F(Lavapipe, SuccessiveWritesEachLandWhole) {
  // Byte i is i * 7 + salt modulo 256, so pattern(4, 1) is 1, 8, 15, 22. Different salts give
  // different bytes at the same index, which shows whose write landed.
  const auto pattern = [](std::size_t size, std::uint8_t salt) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; i++) bytes[i] = static_cast<std::uint8_t>(i * 7 + salt);
    return bytes;
  };
  // Copies the buffer into a fresh mappable one and returns its bytes. If the map fails the result
  // is an empty vector, which makes the caller's comparison fail. It uses EXPECT because ASSERT
  // needs a function returning void.
  const auto read = [&](const Buffer& source, std::uint64_t size) {
    const Buffer into = device_->create_buffer({"read", size, usage::kMapRead | usage::kCopyDst});
    CommandEncoder encoder = device_->create_command_encoder();
    encoder.copy_buffer_to_buffer(source, 0, into, 0, size);
    queue_->submit(encoder.finish());
    Buffer mapped = into;
    mapped.map_read([](std::expected<void, Error> done) { ASSERT_TRUE(done); });
    EXPECT_TRUE(device_->poll_wait());
    const auto bytes = mapped.mapped_range();
    return bytes ? std::vector<std::uint8_t>(bytes->begin(), bytes->end())
                 : std::vector<std::uint8_t>{};
  };
  constexpr std::uint64_t kSize = 1 << 20;
  const Buffer target =
      device_->create_buffer({"target", kSize, usage::kCopySrc | usage::kCopyDst});
  const std::vector<std::uint8_t> first = pattern(4, 1), large = pattern(300'000, 2),
                                  small = pattern(16, 3);
  // Bytes 8 to 11 are covered again by the large write that follows. Were the order lost, byte 8
  // would read 1 in place of 8 * 7 + 2 = 58.
  queue_->write_buffer(target, 8, first);
  queue_->write_buffer(target, 0, large);
  const Texture pixels = texture(2, 2);
  const std::vector<std::uint8_t> texels = pattern(16, 4);
  queue_->write_texture(pixels, 0, texels, 8, {2, 2, 1});
  // Replaces bytes 12 to 27 of the large write, with the texture write queued in between.
  queue_->write_buffer(target, 12, small);

  // Bytes from 300,000 up to 1 MiB are never written, so the comparison also requires a new buffer
  // to read as zero and no write to spill past its end.
  std::vector<std::uint8_t> expected(kSize, 0);
  std::copy(large.begin(), large.end(), expected.begin());
  std::copy(small.begin(), small.end(), expected.begin() + 12);
  EXPECT_TRUE(read(target, kSize) == expected);

  const Buffer texel_rows =
      device_->create_buffer({"texels", 512, usage::kMapRead | usage::kCopyDst});
  CommandEncoder encoder = device_->create_command_encoder();
  encoder.copy_texture_to_buffer(pixels, texel_rows, 0, 256, 2, {2, 2, 1});
  queue_->submit(encoder.finish());
  Buffer mapped = texel_rows;
  mapped.map_read([](std::expected<void, Error> done) { ASSERT_TRUE(done); });
  ASSERT_TRUE(device_->poll_wait());
  const auto rows = mapped.mapped_range();
  ASSERT_TRUE(rows);
  // The 8-byte source rows come back 256 bytes apart: texel bytes 0 to 7 at offset 0, bytes 8 to
  // 15 at offset 256.
  EXPECT_TRUE(std::equal(texels.begin(), texels.begin() + 8, rows->begin()));
  EXPECT_TRUE(std::equal(texels.begin() + 8, texels.end(), rows->begin() + 256));

  // 17 MiB in a single write, which must arrive complete even though it exceeds the staging that
  // is kept for reuse.
  constexpr std::uint64_t kHuge = 17 << 20;
  const Buffer huge = device_->create_buffer({"huge", kHuge, usage::kCopySrc | usage::kCopyDst});
  const std::vector<std::uint8_t> whole = pattern(kHuge, 5);
  queue_->write_buffer(huge, 0, whole);
  EXPECT_TRUE(read(huge, kHuge) == whole);
}

// A look at whether work has run waits no longer than it is told: copies of 512 MiB are not
// done the moment it is submitted, a look without time says so, and once it has run, a look
// says so and its result is there.
TEST_F(Lavapipe, FinishedWaitsAtMostItsTimeOut) {
  // Whether it has run; a device that cannot tell fails the test.
  const auto finished = [this](std::uint64_t submission, std::chrono::nanoseconds most) {
    // An error and "not yet" are different answers: an error fails the test here and is then
    // handed on as false.
    const auto done = device_->finished(submission, most);
    EXPECT_TRUE(done) << done.error();
    return done.value_or(false);
  };
  // With everything already run, even a look with no time to wait has to answer true.
  ASSERT_TRUE(device_->poll_wait());
  EXPECT_TRUE(finished(device_->submitted(), std::chrono::nanoseconds(0)));
  constexpr std::uint64_t kSize = 64 << 20;
  const Buffer from = device_->create_buffer({"from", kSize, usage::kCopySrc | usage::kCopyDst});
  const Buffer into = device_->create_buffer({"into", kSize, usage::kMapRead | usage::kCopyDst});
  // Marks just the last 8 bytes, so finding them in the destination shows that a copy reached the
  // end of the 64 MiB.
  queue_->write_buffer(from, kSize - 8, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
  // Runs the write beforehand, so that the submission timed below consists of the copies alone.
  ASSERT_TRUE(device_->poll_wait());
  CommandEncoder encoder = device_->create_command_encoder();
  for (int k = 0; k < 8; k++) encoder.copy_buffer_to_buffer(from, 0, into, 0, kSize);
  queue_->submit(encoder.finish());
  // Read right after submit, submitted() gives the number of the submission holding the copies.
  const std::uint64_t copy = device_->submitted();
  // Relies on eight copies of 64 MiB taking longer than the step from submit to this line.
  // Shrinking the buffer or the loop would make the result a matter of timing.
  EXPECT_FALSE(finished(copy, std::chrono::nanoseconds(0)));
  // Sixty seconds is an upper bound; the wait can end as soon as the work has run.
  EXPECT_TRUE(finished(copy, std::chrono::seconds(60)));
  EXPECT_TRUE(finished(copy, std::chrono::nanoseconds(0)));
  Buffer mapped = into;
  mapped.map_read([](std::expected<void, Error> done) { ASSERT_TRUE(done); });
  ASSERT_TRUE(device_->poll_wait());
  const auto seen = mapped.mapped_range();
  ASSERT_TRUE(seen);
  EXPECT_EQ(std::vector<std::uint8_t>(seen->end() - 8, seen->end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Queue writes wait for nothing: they are held and go ahead of the next submission, each landing
// between the submissions around it, with their target kept until they have run even when its
// last handle is gone; writes that pile up without a submission go on their own.
TEST_F(Lavapipe, QueueWritesGoAheadOfTheNextSubmission) {
  const Buffer target = device_->create_buffer({"target", 8, usage::kCopySrc | usage::kCopyDst});
  const Buffer first = device_->create_buffer({"first", 8, usage::kMapRead | usage::kCopyDst});
  const Buffer second = device_->create_buffer({"second", 8, usage::kMapRead | usage::kCopyDst});
  const auto copy_into = [&](const Buffer& into) {
    CommandEncoder encoder = device_->create_command_encoder();
    encoder.copy_buffer_to_buffer(target, 0, into, 0, 8);
    queue_->submit(encoder.finish());
  };
  ASSERT_TRUE(device_->poll_wait());
  // Submission numbers rise by one each, so the checks below count from here and do not depend on
  // what the device submitted earlier.
  const std::uint64_t start = device_->submitted();
  queue_->write_buffer(target, 0, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
  // The write is held back and has not become a submission.
  EXPECT_EQ(device_->submitted(), start);
  copy_into(first);
  // Two more: one carrying the held write, then the copy itself.
  EXPECT_EQ(device_->submitted(), start + 2);
  // Overwrites bytes 4 to 7 after the first copy was submitted. The first buffer must still show 5
  // to 8 there, the second 9 to 12.
  queue_->write_buffer(target, 4, std::vector<std::uint8_t>{9, 10, 11, 12});
  copy_into(second);
  {
    // The inner scope drops the last handle while the write to this texture is still held, so the
    // pending write has to keep the texture alive.
    const Texture dropped = texture(2, 2);
    queue_->write_texture(dropped, 0, std::vector<std::uint8_t>(16, 7), 8, {2, 2, 1});
  }
  // Covers two pairs of write and copy, start + 1 to start + 4. The texture write is still held
  // and has no number yet.
  ASSERT_TRUE(device_->wait_for(start + 4));
  Buffer mapped_first = first, mapped_second = second;
  mapped_first.map_read([](std::expected<void, Error> done) { ASSERT_TRUE(done); });
  mapped_second.map_read([](std::expected<void, Error> done) { ASSERT_TRUE(done); });
  ASSERT_TRUE(device_->poll_wait());
  // The fifth is the held texture write, which went out without any further submit call.
  EXPECT_EQ(device_->submitted(), start + 5);
  const auto seen_first = mapped_first.mapped_range();
  const auto seen_second = mapped_second.mapped_range();
  ASSERT_TRUE(seen_first && seen_second);
  EXPECT_EQ(std::vector<std::uint8_t>(seen_first->begin(), seen_first->end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(std::vector<std::uint8_t>(seen_second->begin(), seen_second->end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 9, 10, 11, 12}));

  // Ten writes of 8 MiB pile up 80 MiB with no submit call. Exactly one submission is expected, so
  // this count depends on how much the queue holds before it flushes; the remainder goes with
  // poll_wait.
  constexpr std::uint64_t kPiece = 8 << 20;
  const Buffer big = device_->create_buffer({"big", kPiece, usage::kCopyDst});
  const std::vector<std::uint8_t> piece(kPiece, 1);
  const std::uint64_t before = device_->submitted();
  for (int k = 0; k < 10; k++) queue_->write_buffer(big, 0, piece);
  EXPECT_EQ(device_->submitted(), before + 1);
  ASSERT_TRUE(device_->poll_wait());
}

// An encoder's write lands at its place among the commands: a copy recorded before it sees the
// bytes before, one after it sees them; a write that does not fit is refused and changes nothing.
TEST_F(Lavapipe, EncoderWritesLandInCommandOrder) {
  const Buffer target = device_->create_buffer({"target", 16, usage::kCopySrc | usage::kCopyDst});
  const Buffer before = device_->create_buffer({"before", 16, usage::kMapRead | usage::kCopyDst});
  const Buffer after = device_->create_buffer({"after", 16, usage::kMapRead | usage::kCopyDst});
  const std::vector<std::uint8_t> first{1, 2, 3, 4, 5, 6, 7, 8}, second{9, 10, 11, 12};
  CommandEncoder encoder = device_->create_command_encoder();
  // Both encoder writes hit the same buffer within one submission, so the two copies differ only
  // if each write takes effect at its recorded place.
  encoder.write_buffer(target, 0, first);
  encoder.copy_buffer_to_buffer(target, 0, before, 0, 16);
  encoder.write_buffer(target, 4, second);
  encoder.copy_buffer_to_buffer(target, 0, after, 0, 16);
  queue_->submit(encoder.finish());
  Buffer mapped_before = before, mapped_after = after;
  mapped_before.map_read([](std::expected<void, Error> done) { ASSERT_TRUE(done); });
  mapped_after.map_read([](std::expected<void, Error> done) { ASSERT_TRUE(done); });
  ASSERT_TRUE(device_->poll_wait());
  // Bytes 8 to 15 were never written and are expected to be zero in both copies.
  const auto seen_before = mapped_before.mapped_range();
  const auto seen_after = mapped_after.mapped_range();
  ASSERT_TRUE(seen_before && seen_after);
  EXPECT_EQ(std::vector<std::uint8_t>(seen_before->begin(), seen_before->end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(seen_after->begin(), seen_after->end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 9, 10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}));

  const Buffer no_destination = device_->create_buffer({"source only", 16, usage::kCopySrc});
  // At 256 KiB the buffer has ample room for the oversized data, so that case can fail on the size
  // cap alone.
  const Buffer large =
      device_->create_buffer({"large", 1 << 18, usage::kCopySrc | usage::kCopyDst});
  // The long one is 65,540 bytes: a multiple of four, so aligned, and 4 over 64 KiB.
  const std::vector<std::uint8_t> four(4, 0xAB), three(3, 0xAB), too_many((1 << 16) + 4, 0xAB);
  struct Case {
    const char* name;
    const Buffer* buffer;
    std::uint64_t offset;
    const std::vector<std::uint8_t>* data;
    const char* fault;
  };
  // Each row breaks one rule and keeps the others. Offset 2 with 4 bytes ends at 6, well inside
  // 16; offset 16 is aligned but leaves no room.
  const Case cases[] = {
      {"unaligned offset", &target, 2, &four, "the write does not fit the buffer"},
      {"unaligned size", &target, 0, &three, "the write does not fit the buffer"},
      {"past the end", &target, 16, &four, "the write does not fit the buffer"},
      {"more than 64 KiB", &large, 0, &too_many, "the write does not fit the buffer"},
      {"no copy destination", &no_destination, 0, &four,
       "the buffer lacks the copy-destination usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->push_error_scope(ErrorFilter::Validation);
    CommandEncoder refused = device_->create_command_encoder();
    refused.write_buffer(*c.buffer, c.offset, *c.data);
    // A valid command follows the refused write, so the encoder is also finished and submitted
    // after an error.
    refused.copy_buffer_to_buffer(target, 0, before, 0, 16);
    queue_->submit(refused.finish());
    ASSERT_TRUE(device_->poll_wait());
    EXPECT_EQ(device_->pop_error_scope(), std::string("CommandEncoder::write_buffer: ") + c.fault);
  }
  // Read once after all the refusals: the target must still hold what the second encoder write
  // left.
  Buffer unchanged = device_->create_buffer({"unchanged", 16, usage::kMapRead | usage::kCopyDst});
  CommandEncoder reread = device_->create_command_encoder();
  reread.copy_buffer_to_buffer(target, 0, unchanged, 0, 16);
  queue_->submit(reread.finish());
  unchanged.map_read([](std::expected<void, Error> done) { ASSERT_TRUE(done); });
  ASSERT_TRUE(device_->poll_wait());
  const auto kept = unchanged.mapped_range();
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::vector<std::uint8_t>(kept->begin(), kept->end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 9, 10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Lavapipe, AClearFillsEveryTexel) {
  const Texture cleared = texture(3, 1);
  const Buffer buffer = device_->create_buffer({"read", 256, usage::kMapRead | usage::kCopyDst});
  CommandEncoder encoder = device_->create_command_encoder();
  // In eight bits 1.0 becomes 255 and 0.5 becomes 127.5, which is expected to round up to 128.
  encoder.clear(cleared, {1.0, 0.0, 0.5, 1.0});
  // The single row takes 3 * 4 = 12 bytes of the 256-byte stride. With one layer no rows-per-layer
  // count is given.
  encoder.copy_texture_to_buffer(cleared, buffer, 0, 256, std::nullopt, {3, 1, 1});
  queue_->submit(encoder.finish());
  Buffer mapped = buffer;
  mapped.map_read([](std::expected<void, Error> done) { ASSERT_TRUE(done); });
  ASSERT_TRUE(device_->poll_wait());
  const auto bytes = mapped.mapped_range();
  ASSERT_TRUE(bytes);
  for (int pixel = 0; pixel < 3; pixel++) {
    EXPECT_EQ((*bytes)[pixel * 4 + 0], 255);
    EXPECT_EQ((*bytes)[pixel * 4 + 1], 0);
    EXPECT_EQ((*bytes)[pixel * 4 + 2], 128);
  }
}

TEST_F(Lavapipe, ErrorScopesCaptureValidationErrors) {
  device_->push_error_scope(ErrorFilter::Validation);
  const Buffer buffer = device_->create_buffer({"read", 256, usage::kMapRead | usage::kCopyDst});
  CommandEncoder encoder = device_->create_command_encoder();
  // A row needs 4 * 4 = 16 bytes, so 100 is long enough and is refused for its alignment. The
  // error is raised while recording: the encoder is neither finished nor submitted.
  encoder.copy_texture_to_buffer(texture(4, 4), buffer, 0, 100, std::nullopt, {4, 4, 1});
  EXPECT_EQ(device_->pop_error_scope(),
            "CommandEncoder::copy_texture_to_buffer: the copy's row layout is not allowed");
  // A new scope starts empty, so the error popped above must not show up in it.
  device_->push_error_scope(ErrorFilter::Validation);
  EXPECT_EQ(device_->pop_error_scope(), std::nullopt);
}

// The refusal arrives through the callback like a success would, after poll_wait, and not as an
// error from map_read itself.
TEST_F(Lavapipe, ABufferWithoutMapReadRefusesTheMap) {
  Buffer buffer = device_->create_buffer({"plain", 256, usage::kCopyDst});
  std::optional<std::expected<void, Error>> outcome;
  buffer.map_read([&](std::expected<void, Error> done) { outcome = done; });
  ASSERT_TRUE(device_->poll_wait());
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error(), "the buffer cannot be mapped for reading");
}

// Drawing objects that cannot be made are reported and handed out empty.
TEST_F(Lavapipe, DrawingObjectsThatDoNotFitAreRefusedIntoTheScope) {
  // The layout wants a texture at binding 0 and a sampler at binding 1; the entries in bound
  // follow the same numbers.
  const BindGroupLayoutEntry entries[] = {{0, stage::kFragment, BindingKind::FloatTexture, 0},
                                          {1, stage::kFragment, BindingKind::FilteringSampler, 0}};
  const BindGroupLayout layout = device_->create_bind_group_layout("quad texture", entries);
  const Texture copy_only = texture(4, 4);
  BindGroupEntry bound[2];
  bound[0].binding = 0;
  bound[0].view = copy_only.create_view();
  bound[1].binding = 1;
  bound[1].sampler = device_->create_sampler({});

  struct Case {
    // The lambdas and views refer to locals and literals that outlive the loop, so each call can
    // be made late, inside its own error scope.
    std::string_view what;
    std::function<void()> make;
    std::string_view error;
  };
  // The first case passes a span of one entry against a layout of two. The second passes both, so
  // its count is right and the texture's missing usage is what gets refused.
  const Case cases[] = {
      {"a bind group short of entries",
       [&] { device_->create_bind_group("short", layout, std::span(bound, 1)); },
       "bind group \"short\": its entries do not match the layout"},
      {"a texture that cannot be sampled",
       [&] { device_->create_bind_group("copy", layout, bound); },
       "bind group \"copy\": binding 0 needs a sampled texture view"},
      {"a pass into a texture that is no render target",
       [&] {
         CommandEncoder encoder = device_->create_command_encoder();
         RenderPass pass = encoder.begin_render_pass("p", copy_only.create_view(), Color{});
         pass.end();
         encoder.finish();
       },
       "render pass \"p\" draws into a texture that is no render target"},
      {"a buffer write past the end",
       [&] {
         // 32 bytes are offered to a 16-byte buffer that does allow copies into it, which leaves
         // the size as the fault.
         const Buffer buffer = device_->create_buffer({"b", 16, usage::kUniform | usage::kCopyDst});
         const std::uint8_t bytes[32]{};
         queue_->write_buffer(buffer, 0, bytes);
       },
       "Queue::write_buffer: the write does not fit the buffer"},
      {"words that are no SPIR-V",
       [&] {
         // A SPIR-V module opens with the magic number 0x07230203, and the first word here is 1.
         const std::uint32_t words[] = {1, 2, 3};
         device_->create_shader_module("junk", words);
       },
       "shader module \"junk\" is not SPIR-V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pushed per case, so each popped message belongs to the call just made.
    device_->push_error_scope(ErrorFilter::Validation);
    c.make();
    EXPECT_EQ(device_->pop_error_scope(), std::optional<Error>(std::string(c.error)));
  }
  // Zero would be useless as an alignment, for example when rounding an offset up to a multiple of
  // it.
  EXPECT_GE(device_->uniform_offset_alignment(), 1u);
}

// Texel sizes follow from the channels: four 32-bit floats make 16 bytes, one makes 4. The sRGB
// check has to cover block-compressed formats such as ASTC too.
TEST(Formats, NamesAndSrgbAndUsageTexts) {
  EXPECT_EQ(format_name(TextureFormat::Bgra8UnormSrgb), "bgra8unorm-srgb");
  EXPECT_EQ(format_name(TextureFormat::Rgba16Float), "rgba16float");
  EXPECT_EQ(format_name(TextureFormat::Rgba32Float), "rgba32float");
  EXPECT_EQ(texel_bytes(TextureFormat::Rgba32Float), 16u);
  EXPECT_EQ(texel_bytes(TextureFormat::R32Float), 4u);
  EXPECT_TRUE(is_srgb(TextureFormat::Rgba8UnormSrgb));
  EXPECT_TRUE(is_srgb(TextureFormat::Astc4x4UnormSrgb));
  EXPECT_FALSE(is_srgb(TextureFormat::Bgra8Unorm));
  EXPECT_EQ(texture_usage_text(usage::kCopySrc | usage::kRenderAttachment),
            "COPY_SRC | RENDER_ATTACHMENT");
}

// The zero selects no backend, and creation must report that as an error and not hand out an
// instance without adapters.
TEST(Instance, NoBackendIsRefused) {
  const auto instance = Instance::create({0, false});
  ASSERT_FALSE(instance);
  EXPECT_EQ(instance.error(), "no GPU backend was selected");
}

}  // namespace
}  // namespace qel_gfx
