// Drawing: texture views, samplers, SPIR-V shader modules, bind groups, pipelines and render
// passes. Attachments stay in the general layout like every texture, and a pass is fenced by
// full barriers, so passes need no dependencies of their own. An object that cannot be made
// is reported to the error scopes and handed out empty; commands naming it are skipped.

#include <algorithm>

#include "state.h"

namespace qel_gfx {

namespace {

VkFilter filter(FilterMode mode) {
  return mode == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

// The switches in these conversions have no default, so a compiler that warns about unhandled
// enumerators points at a newly added one. The return after the switch serves values outside the
// enumeration.
VkBlendFactor factor(BlendFactor value) {
  switch (value) {
    case BlendFactor::One:
      return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Zero:
      return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::OneMinusSrcAlpha:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::SrcAlpha:
      return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::DstAlpha:
      return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
      return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
  }
  return VK_BLEND_FACTOR_ONE;
}

VkBlendOp operation(BlendOperation value) {
  switch (value) {
    case BlendOperation::Add:
      return VK_BLEND_OP_ADD;
    case BlendOperation::ReverseSubtract:
      return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Max:
      return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

VkCompareOp compare_op(CompareFunction value) {
  switch (value) {
    case CompareFunction::Never:
      return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less:
      return VK_COMPARE_OP_LESS;
    case CompareFunction::Equal:
      return VK_COMPARE_OP_EQUAL;
    case CompareFunction::LessEqual:
      return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::Greater:
      return VK_COMPARE_OP_GREATER;
    case CompareFunction::NotEqual:
      return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::GreaterEqual:
      return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareFunction::Always:
      return VK_COMPARE_OP_ALWAYS;
  }
  return VK_COMPARE_OP_ALWAYS;
}

// Pairs with vertex_format_bytes() in format.cc: a format added to one needs its counterpart in
// the other, or attribute ends are computed from the wrong size.
VkFormat vertex_format(VertexFormat value) {
  switch (value) {
    case VertexFormat::Float32:
      return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2:
      return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3:
      return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4:
      return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Uint32:
      return VK_FORMAT_R32_UINT;
    case VertexFormat::Uint32x2:
      return VK_FORMAT_R32G32_UINT;
    case VertexFormat::Uint32x3:
      return VK_FORMAT_R32G32B32_UINT;
    case VertexFormat::Uint32x4:
      return VK_FORMAT_R32G32B32A32_UINT;
  }
  return VK_FORMAT_R32_SFLOAT;
}

VkCullModeFlags cull_flags(CullMode mode) {
  switch (mode) {
    case CullMode::None:
      return VK_CULL_MODE_NONE;
    case CullMode::Front:
      return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back:
      return VK_CULL_MODE_BACK_BIT;
  }
  return VK_CULL_MODE_NONE;
}

// The write mask is set before the early return because a zeroed mask would write no channel at
// all. Without a blend state the fragment's colour simply replaces the target's.
VkPipelineColorBlendAttachmentState blend_attachment(const std::optional<BlendState>& blend) {
  VkPipelineColorBlendAttachmentState state{};
  state.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                         VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  if (!blend) return state;
  state.blendEnable = VK_TRUE;
  state.srcColorBlendFactor = factor(blend->color.src);
  state.dstColorBlendFactor = factor(blend->color.dst);
  state.colorBlendOp = operation(blend->color.operation);
  state.srcAlphaBlendFactor = factor(blend->alpha.src);
  state.dstAlphaBlendFactor = factor(blend->alpha.dst);
  state.alphaBlendOp = operation(blend->alpha.operation);
  return state;
}

bool dynamic(BindingKind kind) { return kind == BindingKind::DynamicUniformBuffer; }

std::uint64_t index_bytes(IndexFormat format) { return format == IndexFormat::Uint16 ? 2 : 4; }

// Whether a group made for one layout may stand where the pipeline expects another.
bool compatible(const BindGroupLayoutState& a, const BindGroupLayoutState& b) {
  return &a == &b || a.entries == b.entries;
}

// Reports a refused pass command under its name.
void refuse(RenderPassState& pass, const char* name, const std::string& why) {
  pass.encoder->device->report(ErrorFilter::Validation, std::string(name) + ": " + why);
}

// What a draw needs before it is recorded: the pipeline with each of its bind groups and vertex
// buffers, and, given the first vertex and the count, vertices within the buffers. The fault,
// or none.
using Range = std::pair<std::uint64_t, std::uint64_t>;

std::optional<std::string> draw_fault(const RenderPassState& pass, std::optional<Range> vertices,
                                      Range instances) {
  if (!pass.pipeline) return "no pipeline is set";
  const auto& groups = pass.pipeline->layout->groups;
  // The pass may hold more groups than the pipeline uses, left from an earlier pipeline; only the
  // pipeline's own places are checked.
  for (std::size_t i = 0; i < groups.size(); i++) {
    if (i >= pass.groups.size() || !pass.groups[i])
      return "bind group " + std::to_string(i) + " is not set";
    if (!compatible(*pass.groups[i], *groups[i]))
      return "bind group " + std::to_string(i) + " does not fit the pipeline's layout";
  }
  const auto& buffers = pass.pipeline->buffers;
  for (std::size_t slot = 0; slot < buffers.size(); slot++) {
    if (slot >= pass.vertex_bytes.size() || !pass.vertex_bytes[slot])
      return "vertex buffer " + std::to_string(slot) + " is not set";
    const auto [stride, reads, per_instance] = buffers[slot];
    // Instance-rate buffers are measured against the instance range and the others against the
    // vertex range. For an indexed draw the vertex range is absent, since the index values that
    // decide it are not read here, and buffers advancing per vertex skip the size check.
    const std::optional<Range> range = per_instance ? std::optional(instances) : vertices;
    // A count of zero reads nothing, and leaving here also keeps the subtraction below from
    // wrapping around.
    if (!range || range->second == 0 || reads == 0) continue;
    // The last element needs only the bytes its attributes reach, not a whole stride. With stride
    // 32, attributes ending at 24 and 3 vertices from 0, the draw needs 2 * 32 + 24 = 88 bytes, so
    // a buffer of 88 is enough although 3 strides are 96.
    if ((range->first + range->second - 1) * stride + reads > *pass.vertex_bytes[slot])
      return "the draw reads past vertex buffer " + std::to_string(slot);
  }
  return std::nullopt;
}

// Bits other than vertex and fragment are ignored, and a mask with neither gives a binding that no
// stage can see.
VkShaderStageFlags stages(std::uint32_t visibility) {
  VkShaderStageFlags flags = 0;
  if (visibility & stage::kVertex) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if (visibility & stage::kFragment) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  return flags;
}

// Textures and samplers are separate descriptors here, so a shader combines them itself. Float and
// uint textures share one Vulkan type; binds_as() is what keeps the two apart.
VkDescriptorType descriptor_type(BindingKind kind) {
  switch (kind) {
    case BindingKind::DynamicUniformBuffer:
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    case BindingKind::UniformBuffer:
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case BindingKind::FloatTexture:
    case BindingKind::UintTexture:
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case BindingKind::FilteringSampler:
      return VK_DESCRIPTOR_TYPE_SAMPLER;
  }
  return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
}

// Whether a texture of the format may be bound as the kind says.
bool binds_as(TextureFormat format, BindingKind kind) {
  const bool uint = format == TextureFormat::R16Uint;
  return kind == BindingKind::UintTexture ? uint : !uint && !is_depth(format);
}

}  // namespace

// Returns a cached render pass for the key or makes one and remembers it. The key holds each
// attachment's format and whether it is cleared, so clearing and loading the same target give two
// entries. A failed creation is not cached and is tried again next time.
std::expected<VkRenderPass, Error> DeviceState::render_pass(const AttachmentKey& key) {
  // Held through creation as well as the search, so two threads asking for the same new key cannot
  // both add it.
  const std::lock_guard held(render_passes_lock);
  for (const auto& [known, pass] : render_passes)
    if (known == key) return pass;
  std::vector<VkAttachmentDescription> attachments;
  const auto describe = [&](std::pair<VkFormat, bool> attachment) {
    VkAttachmentDescription d{};
    d.format = attachment.first;
    d.samples = VK_SAMPLE_COUNT_1_BIT;
    // An attachment that is not cleared is loaded, which keeps what earlier passes drew. Both
    // layouts are general, so the pass itself changes no layout.
    d.loadOp = attachment.second ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    d.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    d.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    d.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    d.initialLayout = VK_IMAGE_LAYOUT_GENERAL;
    d.finalLayout = VK_IMAGE_LAYOUT_GENERAL;
    attachments.push_back(d);
  };
  std::vector<VkAttachmentReference> colours;
  for (const auto& colour : key.colors) {
    // The index is read before describe() appends, so it names the attachment about to be added.
    // Two colours and a depth get 0, 1 and 2, the order in which begin_render_pass() lists its
    // views and clear values.
    colours.push_back({static_cast<std::uint32_t>(attachments.size()), VK_IMAGE_LAYOUT_GENERAL});
    describe(colour);
  }
  VkAttachmentReference depth{VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_GENERAL};
  if (key.depth) {
    depth.attachment = static_cast<std::uint32_t>(attachments.size());
    describe(*key.depth);
  }
  VkSubpassDescription subpass{};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = static_cast<std::uint32_t>(colours.size());
  subpass.pColorAttachments = colours.data();
  subpass.pDepthStencilAttachment = key.depth ? &depth : nullptr;
  VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  info.attachmentCount = static_cast<std::uint32_t>(attachments.size());
  info.pAttachments = attachments.data();
  info.subpassCount = 1;
  info.pSubpasses = &subpass;
  VkRenderPass pass = VK_NULL_HANDLE;
  if (const VkResult result = vkCreateRenderPass(device, &info, nullptr, &pass);
      result != VK_SUCCESS)
    return std::unexpected(vulkan_text("vkCreateRenderPass", result));
  render_passes.push_back({key, pass});
  return pass;
}

// Each destructor here reaches the device through a state that the object itself holds, so the
// device is still there when the handle is destroyed. Null handles are skipped because objects
// that could not be made are handed out empty.
TextureViewState::~TextureViewState() {
  if (view != VK_NULL_HANDLE) vkDestroyImageView(texture->device->device, view, nullptr);
}
SamplerState::~SamplerState() {
  if (sampler != VK_NULL_HANDLE) vkDestroySampler(device->device, sampler, nullptr);
}
ShaderModuleState::~ShaderModuleState() {
  if (module != VK_NULL_HANDLE) vkDestroyShaderModule(device->device, module, nullptr);
}
BindGroupLayoutState::~BindGroupLayoutState() {
  if (layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device->device, layout, nullptr);
}
BindGroupState::~BindGroupState() {
  // Destroying the pool frees the descriptor set allocated from it, so the set needs no call of
  // its own.
  if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(layout->device->device, pool, nullptr);
}
PipelineLayoutState::~PipelineLayoutState() {
  if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device->device, layout, nullptr);
}
RenderPipelineState::~RenderPipelineState() {
  if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(layout->device->device, pipeline, nullptr);
}

TextureView Texture::create_view() const { return create_layer_view(0); }

// Makes a 2D view of one layer at mip level 0. The result is never null: on failure it is a
// TextureView whose Vulkan handle is empty, and it still refers to its texture so that later
// checks can read the descriptor.
TextureView Texture::create_layer_view(std::uint32_t layer) const {
  auto view = std::make_shared<TextureViewState>();
  view->texture = state_;
  if (state_->image == VK_NULL_HANDLE) {
    state_->device->report(ErrorFilter::Validation, "a view names an invalid texture");
    return TextureView(view);
  }
  // Vulkan views only textures that can be sampled, stored or drawn into; a view of any other
  // stays empty, and whatever uses it says why.
  constexpr std::uint32_t kViewable =
      usage::kTextureBinding | usage::kStorageBinding | usage::kRenderAttachment;
  // Returns without a report, unlike the other refusals. A copy-only texture may get a view as
  // long as nothing uses it, and attaching or binding that view is reported there.
  if ((state_->descriptor.usage & kViewable) == 0) return TextureView(view);
  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = state_->image;
  info.viewType = VK_IMAGE_VIEW_TYPE_2D;
  info.format = vulkan_format(state_->descriptor.format);
  // Layers count from 0, so a texture with 6 layers accepts 0 to 5.
  if (layer >= state_->descriptor.size.layers) {
    state_->device->report(ErrorFilter::Validation, "a view names a layer the texture lacks");
    return TextureView(view);
  }
  info.subresourceRange = {aspect_of(state_->descriptor.format), 0, 1, layer, 1};
  if (const VkResult result =
          vkCreateImageView(state_->device->device, &info, nullptr, &view->view);
      result != VK_SUCCESS) {
    view->view = VK_NULL_HANDLE;
    state_->device->report(ErrorFilter::Validation, vulkan_text("vkCreateImageView", result));
  }
  return TextureView(view);
}

Texture TextureView::texture() const { return Texture(state_->texture); }

// Coordinates outside the texture are clamped to its edge on all three axes, and anisotropic
// filtering stays off. When Vulkan refuses, the error is reported and the sampler comes back
// empty, which create_bind_group() then rejects.
Sampler Device::create_sampler(const SamplerDescriptor& descriptor) {
  auto sampler = std::make_shared<SamplerState>();
  sampler->device = state_;
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = filter(descriptor.mag);
  info.minFilter = filter(descriptor.min);
  info.mipmapMode = descriptor.mipmap == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                            : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = info.addressModeV = info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.minLod = descriptor.lod_min;
  info.maxLod = descriptor.lod_max;
  info.maxAnisotropy = 1;
  if (const VkResult result = vkCreateSampler(state_->device, &info, nullptr, &sampler->sampler);
      result != VK_SUCCESS) {
    sampler->sampler = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, vulkan_text("vkCreateSampler", result));
  }
  return Sampler(sampler);
}

ShaderModule Device::create_shader_module(const std::string& label,
                                          std::span<const std::uint32_t> spirv) {
  auto module = std::make_shared<ShaderModuleState>();
  module->device = state_;
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = spirv.size_bytes();
  info.pCode = spirv.data();
  // SPIR-V modules start with this word, so other data is caught before Vulkan reads it. The same
  // module in the opposite byte order fails as well. The empty test must come first, as the second
  // one reads element 0.
  if (spirv.empty() || spirv[0] != 0x07230203u) {
    state_->report(ErrorFilter::Validation, "shader module \"" + label + "\" is not SPIR-V");
    return ShaderModule(module);
  }
  if (const VkResult result = vkCreateShaderModule(state_->device, &info, nullptr, &module->module);
      result != VK_SUCCESS) {
    module->module = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, vulkan_text("vkCreateShaderModule", result));
  }
  return ShaderModule(module);
}

BindGroupLayout Device::create_bind_group_layout(const std::string& label,
                                                 std::span<const BindGroupLayoutEntry> entries) {
  auto layout = std::make_shared<BindGroupLayoutState>();
  layout->device = state_;
  // The entries are kept beside the Vulkan layout because it cannot be queried back:
  // create_bind_group() matches resources against them, and compatible() compares them at draw
  // time.
  layout->entries.assign(entries.begin(), entries.end());
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const BindGroupLayoutEntry& entry : entries)
    bindings.push_back(
        {entry.binding, descriptor_type(entry.kind), 1, stages(entry.visibility), nullptr});
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  if (const VkResult result =
          vkCreateDescriptorSetLayout(state_->device, &info, nullptr, &layout->layout);
      result != VK_SUCCESS) {
    layout->layout = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, "bind group layout \"" + label + "\": " +
                                                vulkan_text("vkCreateDescriptorSetLayout", result));
  }
  return BindGroupLayout(layout);
}

// The set is null unless every step succeeds, and set_bind_group() tests just that. Each group has
// its own small pool, which the destructor frees, so groups can be dropped in any order.
BindGroup Device::create_bind_group(const std::string& label, const BindGroupLayout& layout,
                                    std::span<const BindGroupEntry> entries) {
  auto group = std::make_shared<BindGroupState>();
  group->layout = layout.state();
  const auto fail = [&](const std::string& why) {
    state_->report(ErrorFilter::Validation, "bind group \"" + label + "\": " + why);
    return BindGroup(group);
  };
  if (layout.state()->layout == VK_NULL_HANDLE) return fail("its layout is invalid");
  const auto& declared = layout.state()->entries;
  // Only the counts are compared here; the loop below matches entries by binding number, so they
  // may come in a different order from the layout's.
  if (entries.size() != declared.size()) return fail("its entries do not match the layout");
  std::vector<VkDescriptorPoolSize> sizes;
  for (const BindGroupLayoutEntry& entry : declared)
    sizes.push_back({descriptor_type(entry.kind), 1});
  VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool.maxSets = 1;
  pool.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
  pool.pPoolSizes = sizes.data();
  if (const VkResult result = vkCreateDescriptorPool(state_->device, &pool, nullptr, &group->pool);
      result != VK_SUCCESS) {
    group->pool = VK_NULL_HANDLE;
    return fail(vulkan_text("vkCreateDescriptorPool", result));
  }
  // Every entry is checked before the set is written, so a refusal writes nothing.
  std::vector<VkDescriptorBufferInfo> buffers(entries.size());
  std::vector<VkDescriptorImageInfo> images(entries.size());
  std::vector<VkWriteDescriptorSet> writes;
  for (std::size_t i = 0; i < entries.size(); i++) {
    const BindGroupEntry& entry = entries[i];
    const BindGroupLayoutEntry* slot = nullptr;
    for (const BindGroupLayoutEntry& d : declared)
      if (d.binding == entry.binding) slot = &d;
    if (slot == nullptr)
      return fail("binding " + std::to_string(entry.binding) + " is not in the layout");
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstBinding = entry.binding;
    write.descriptorCount = 1;
    write.descriptorType = descriptor_type(slot->kind);
    switch (slot->kind) {
      case BindingKind::UniformBuffer:
      case BindingKind::DynamicUniformBuffer: {
        const auto buffer = entry.buffer ? entry.buffer->state() : nullptr;
        if (!buffer || buffer->buffer == VK_NULL_HANDLE ||
            (buffer->descriptor.usage & usage::kUniform) == 0)
          return fail("binding " + std::to_string(entry.binding) + " needs a uniform buffer");
        // The range must reach the layout's minimum and end inside the buffer. With a minimum of
        // 64 and a buffer of 512 bytes, offset 256 with size 256 fits, size 32 is too small and
        // offset 300 with size 256 ends at 556, past the buffer.
        if (entry.size < slot->min_binding_size ||
            entry.offset + entry.size > buffer->descriptor.size)
          return fail("binding " + std::to_string(entry.binding) +
                      " has a range that does not fit");
        buffers[i] = {buffer->buffer, entry.offset, entry.size};
        write.pBufferInfo = &buffers[i];
        // The group keeps the states of what it binds, so dropping the caller's handles does not
        // destroy a resource the set still names.
        group->resources.push_back(buffer);
        break;
      }
      case BindingKind::UintTexture:
      case BindingKind::FloatTexture: {
        // The view handle is tested first: a texture without a viewable usage has an empty view,
        // and one made only for drawing has a view but lacks the binding usage.
        if (!entry.view || entry.view->state()->view == VK_NULL_HANDLE ||
            (entry.view->state()->texture->descriptor.usage & usage::kTextureBinding) == 0)
          return fail("binding " + std::to_string(entry.binding) + " needs a sampled texture view");
        if (!binds_as(entry.view->state()->texture->descriptor.format, slot->kind))
          return fail("binding " + std::to_string(entry.binding) +
                      " names a texture of another sample type");
        // The general layout has to match the one the image is in when it is sampled, which holds
        // because textures stay in it.
        images[i] = {VK_NULL_HANDLE, entry.view->state()->view, VK_IMAGE_LAYOUT_GENERAL};
        write.pImageInfo = &images[i];
        group->resources.push_back(entry.view->state());
        break;
      }
      case BindingKind::FilteringSampler: {
        if (!entry.sampler || entry.sampler->state()->sampler == VK_NULL_HANDLE)
          return fail("binding " + std::to_string(entry.binding) + " needs a sampler");
        // The layout and view are ignored for a plain sampler descriptor, so they stay unset.
        images[i] = {entry.sampler->state()->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
        write.pImageInfo = &images[i];
        group->resources.push_back(entry.sampler->state());
        break;
      }
    }
    writes.push_back(write);
  }
  VkDescriptorSetAllocateInfo allocate{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  allocate.descriptorPool = group->pool;
  allocate.descriptorSetCount = 1;
  allocate.pSetLayouts = &layout.state()->layout;
  if (const VkResult result = vkAllocateDescriptorSets(state_->device, &allocate, &group->set);
      result != VK_SUCCESS) {
    group->set = VK_NULL_HANDLE;
    return fail(vulkan_text("vkAllocateDescriptorSets", result));
  }
  // The set did not exist while the entries were checked, so it is filled into the writes only
  // now. Without it the update would name a null set.
  for (VkWriteDescriptorSet& write : writes) write.dstSet = group->set;
  vkUpdateDescriptorSets(state_->device, static_cast<std::uint32_t>(writes.size()), writes.data(),
                         0, nullptr);
  return BindGroup(group);
}

// A group's position in the span becomes its set number in the shaders and its index in
// set_bind_group(). One invalid group leaves the whole layout empty, which make_render_pipeline()
// then refuses.
PipelineLayout Device::create_pipeline_layout(const std::string& label,
                                              std::span<const BindGroupLayout> groups) {
  auto layout = std::make_shared<PipelineLayoutState>();
  layout->device = state_;
  std::vector<VkDescriptorSetLayout> sets;
  for (const BindGroupLayout& group : groups) {
    if (group.state()->layout == VK_NULL_HANDLE) {
      state_->report(ErrorFilter::Validation,
                     "pipeline layout \"" + label + "\" names an invalid bind group layout");
      return PipelineLayout(layout);
    }
    // The group layouts are kept because draw_fault() compares them with the groups bound in the
    // pass.
    layout->groups.push_back(group.state());
    sets.push_back(group.state()->layout);
  }
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
  info.pSetLayouts = sets.data();
  if (const VkResult result =
          vkCreatePipelineLayout(state_->device, &info, nullptr, &layout->layout);
      result != VK_SUCCESS) {
    layout->layout = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, vulkan_text("vkCreatePipelineLayout", result));
  }
  return PipelineLayout(layout);
}

// The reporting form of make_render_pipeline(): a failure goes to the error scopes under the
// filter it carries, and the caller gets an empty pipeline that set_pipeline() refuses. Callers
// that want the error itself use the other one.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) {
  std::expected<RenderPipeline, ScopedError> made = make_render_pipeline(descriptor);
  if (made) return *std::move(made);
  state_->report(made.error().filter, std::move(made.error().error));
  auto empty = std::make_shared<RenderPipelineState>();
  empty->layout = descriptor.layout.state();
  return RenderPipeline(empty);
}

// Checks everything it can before calling Vulkan and returns the fault without reporting it. It
// also stores in the pipeline state what the pass needs later: target formats for set_pipeline(),
// and strides and read sizes for draw_fault().
std::expected<RenderPipeline, ScopedError> Device::make_render_pipeline(
    const RenderPipelineDescriptor& descriptor) const {
  auto pipeline = std::make_shared<RenderPipelineState>();
  pipeline->layout = descriptor.layout.state();
  const auto fail = [&](const std::string& why) {
    return std::unexpected(ScopedError{ErrorFilter::Validation,
                                       "render pipeline \"" + descriptor.label + "\": " + why});
  };
  if (descriptor.layout.state()->layout == VK_NULL_HANDLE ||
      descriptor.vertex.state()->module == VK_NULL_HANDLE ||
      descriptor.fragment.state()->module == VK_NULL_HANDLE)
    return fail("it names an invalid object");
  if (descriptor.targets.empty() || descriptor.targets.size() > 8)
    return fail("it has no colour target or more than eight");
  AttachmentKey key;
  for (const ColorTargetState& target : descriptor.targets) {
    // A texel size of 0 marks a block-compressed format, which cannot be a colour attachment.
    if (is_depth(target.format) || texel_bytes(target.format) == 0)
      return fail("a colour target has a format that is not drawn into");
    // Comparing with the first target is enough to find any difference. With one target the test
    // cannot fail, so devices without independent blending still draw to several targets that
    // blend alike.
    if (target.blend != descriptor.targets.front().blend && !state_->features.independent_blend)
      return fail("its targets blend differently, which the device cannot");
    // The clear flag is fixed at true, although the pass may load instead. Vulkan ignores load
    // operations when it decides whether a pipeline fits a render pass, so one pipeline serves
    // both kinds and the cache needs no second entry for it.
    key.colors.push_back({vulkan_format(target.format), true});
    pipeline->targets.push_back(target.format);
  }
  if (descriptor.depth) {
    if (!is_depth(descriptor.depth->format)) return fail("its depth format is no depth format");
    key.depth = std::pair{vulkan_format(descriptor.depth->format), true};
    pipeline->depth = descriptor.depth->format;
  }
  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (std::uint32_t slot = 0; slot < descriptor.buffers.size(); slot++) {
    const VertexBufferLayout& buffer = descriptor.buffers[slot];
    std::uint64_t reads = 0;
    for (const VertexAttribute& attribute : buffer.attributes) {
      // An attribute may end exactly at the stride. In a stride of 24 a Float32x3 at offset 12
      // ends at 24 and is accepted, while at offset 16 it would end at 28 and is refused.
      const std::uint64_t end = attribute.offset + vertex_format_bytes(attribute.format);
      if (attribute.offset % 4 != 0 || end > buffer.stride)
        return fail("an attribute lies outside its vertex");
      // The furthest attribute end, whatever order the attributes come in. A buffer without
      // attributes keeps 0, which makes draw_fault() skip its size check.
      reads = std::max(reads, end);
      attributes.push_back({attribute.location, slot, vertex_format(attribute.format),
                            static_cast<std::uint32_t>(attribute.offset)});
    }
    bindings.push_back(
        {slot, static_cast<std::uint32_t>(buffer.stride),
         buffer.per_instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
    pipeline->buffers.push_back({buffer.stride, reads, buffer.per_instance});
  }
  const std::expected<VkRenderPass, Error> pass = state_->render_pass(key);
  // Reported under the out-of-memory filter, since the formats have been checked by now; faults in
  // the descriptor use the validation filter.
  if (!pass) return std::unexpected(ScopedError{ErrorFilter::OutOfMemory, pass.error()});
  VkPipelineShaderStageCreateInfo shader_stages[2]{};
  shader_stages[0].sType = shader_stages[1].sType =
      VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  shader_stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  shader_stages[0].module = descriptor.vertex.state()->module;
  shader_stages[0].pName = descriptor.vertex_entry.c_str();
  shader_stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  shader_stages[1].module = descriptor.fragment.state()->module;
  shader_stages[1].pName = descriptor.fragment_entry.c_str();
  VkPipelineVertexInputStateCreateInfo vertex_input{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex_input.pVertexBindingDescriptions = bindings.data();
  vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex_input.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // The counts are required although the rectangles are dynamic and so left out here.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  // Vertex shaders negate y; Vulkan then sees a triangle that is counter-clockwise in y-up
  // clip space as counter-clockwise too, so the orientation passes through unchanged.
  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = cull_flags(descriptor.cull);
  raster.frontFace = descriptor.front == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                        : VK_FRONT_FACE_CLOCKWISE;
  raster.lineWidth = 1;
  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineDepthStencilStateCreateInfo depth{
      VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  // Without a depth target the structure stays unused, as the pipeline info below gets a null
  // pointer. The stencil comparison is set to a valid value even though the stencil test is off.
  if (descriptor.depth) {
    depth.depthTestEnable = VK_TRUE;
    depth.depthWriteEnable = descriptor.depth->write ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = compare_op(descriptor.depth->compare);
    depth.front.compareOp = depth.back.compareOp = VK_COMPARE_OP_ALWAYS;
  }
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  // One blend state per target in the targets' order, because Vulkan wants as many as the subpass
  // has colour attachments.
  for (const ColorTargetState& target : descriptor.targets)
    blends.push_back(blend_attachment(target.blend));
  VkPipelineColorBlendStateCreateInfo blending{
      VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blending.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blending.pAttachments = blends.data();
  // With viewport and scissor set while recording, one pipeline works for targets of any size.
  // begin_render_pass() sets both, so a draw finds them even when the caller never does.
  const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic_state{
      VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic_state.dynamicStateCount = 2;
  dynamic_state.pDynamicStates = dynamic_states;
  // The info points at the local structures and vectors above, so they must all stay alive and
  // unmoved until the create call returns.
  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.stageCount = 2;
  info.pStages = shader_stages;
  info.pVertexInputState = &vertex_input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = descriptor.depth ? &depth : nullptr;
  info.pColorBlendState = &blending;
  info.pDynamicState = &dynamic_state;
  info.layout = descriptor.layout.state()->layout;
  info.renderPass = *pass;
  if (const VkResult result = vkCreateGraphicsPipelines(state_->device, VK_NULL_HANDLE, 1, &info,
                                                        nullptr, &pipeline->pipeline);
      result != VK_SUCCESS) {
    pipeline->pipeline = VK_NULL_HANDLE;
    return fail(vulkan_text("vkCreateGraphicsPipelines", result));
  }
  return RenderPipeline(std::move(pipeline));
}

// Validates the attachments, builds the framebuffer and starts recording. The pass becomes valid
// only at the very end; after an earlier return its commands do nothing and add no further errors,
// since the cause has been reported once.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
  auto pass = std::make_shared<RenderPassState>();
  pass->encoder = state_;
  DeviceState& device = *state_->device;
  const auto fail = [&](const std::string& why) {
    device.report(ErrorFilter::Validation, "render pass \"" + descriptor.label + "\" " + why);
    return RenderPass(pass);
  };
  // Vulkan render passes cannot nest, so the previous pass must be ended before this one begins.
  if (state_->commands == VK_NULL_HANDLE || state_->finished || state_->in_pass)
    return fail("cannot begin");
  if ((descriptor.colors.empty() && !descriptor.depth) || descriptor.colors.size() > 8)
    return fail("has no attachment or more than eight colour attachments");
  AttachmentKey key;
  std::vector<VkImageView> views;
  std::vector<VkClearValue> clears;
  std::optional<Extent> size;
  // Checks one attachment and takes its view; the fault, or none.
  const auto attach = [&](const TextureView& view, bool depth) -> std::optional<std::string> {
    const auto& target = view.state();
    const TextureDescriptor& texture = target->texture->descriptor;
    // The usage is tested before the view, because a texture of the wrong usage may have an empty
    // view and would otherwise get the vaguer message.
    if ((texture.usage & usage::kRenderAttachment) == 0)
      return "draws into a texture that is no render target";
    if (target->view == VK_NULL_HANDLE) return "cannot begin";
    if (is_depth(texture.format) != depth)
      return depth ? "has a depth attachment of a colour format"
                   : "has a colour attachment of a depth format";
    // The first attachment sets the size and the others must equal it. The framebuffer, the render
    // area and the default viewport all use this one size.
    if (size && (size->width != texture.size.width || size->height != texture.size.height))
      return "has attachments of different sizes";
    size = texture.size;
    views.push_back(target->view);
    return std::nullopt;
  };
  for (const ColorAttachment& colour : descriptor.colors) {
    if (auto fault = attach(colour.view, false)) return fail(*fault);
    const TextureFormat format = colour.view.state()->texture->descriptor.format;
    key.colors.push_back({vulkan_format(format), colour.clear.has_value()});
    pass->targets.push_back(format);
    VkClearValue value{};
    if (colour.clear)
      value.color = {{static_cast<float>(colour.clear->r), static_cast<float>(colour.clear->g),
                      static_cast<float>(colour.clear->b), static_cast<float>(colour.clear->a)}};
    // A value is added even for an attachment that is loaded. Vulkan picks clear values by
    // attachment index, so leaving one out would give the depth clear to the wrong attachment:
    // with one loaded colour and a cleared depth, the depth value must sit at index 1.
    clears.push_back(value);
  }
  if (descriptor.depth) {
    if (auto fault = attach(descriptor.depth->view, true)) return fail(*fault);
    const TextureFormat format = descriptor.depth->view.state()->texture->descriptor.format;
    key.depth = std::pair{vulkan_format(format), descriptor.depth->clear.has_value()};
    pass->depth = format;
    VkClearValue value{};
    // The 0 used without a clear value is a placeholder, since the attachment is then loaded and
    // the value ignored.
    value.depthStencil = {descriptor.depth->clear.value_or(0.0f), 0};
    clears.push_back(value);
  }
  const std::expected<VkRenderPass, Error> render_pass = device.render_pass(key);
  if (!render_pass) {
    device.report(ErrorFilter::OutOfMemory, render_pass.error());
    return RenderPass(pass);
  }
  VkFramebufferCreateInfo framebuffer{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  framebuffer.renderPass = *render_pass;
  framebuffer.attachmentCount = static_cast<std::uint32_t>(views.size());
  framebuffer.pAttachments = views.data();
  framebuffer.width = size->width;
  framebuffer.height = size->height;
  framebuffer.layers = 1;
  if (const VkResult result =
          vkCreateFramebuffer(device.device, &framebuffer, nullptr, &pass->framebuffer);
      result != VK_SUCCESS) {
    device.report(ErrorFilter::OutOfMemory, vulkan_text("vkCreateFramebuffer", result));
    return RenderPass(pass);
  }
  // The recorded commands refer to the framebuffer after the RenderPass handle may be gone, so it
  // is listed with the encoder, as are the attached views below.
  state_->framebuffers.push_back(pass->framebuffer);
  for (const ColorAttachment& colour : descriptor.colors)
    state_->used.push_back(colour.view.state());
  if (descriptor.depth) state_->used.push_back(descriptor.depth->view.state());
  VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  begin.renderPass = *render_pass;
  begin.framebuffer = pass->framebuffer;
  begin.renderArea = {{0, 0}, {size->width, size->height}};
  begin.clearValueCount = static_cast<std::uint32_t>(clears.size());
  begin.pClearValues = clears.data();
  vkCmdBeginRenderPass(state_->commands, &begin, VK_SUBPASS_CONTENTS_INLINE);
  // The default viewport covers the whole target with depth from 0 to 1, and the height is
  // positive, so flipping y is left to the vertex shaders.
  const VkViewport viewport{0, 0, static_cast<float>(size->width), static_cast<float>(size->height),
                            0, 1};
  const VkRect2D scissor{{0, 0}, {size->width, size->height}};
  vkCmdSetViewport(state_->commands, 0, 1, &viewport);
  vkCmdSetScissor(state_->commands, 0, 1, &scissor);
  pass->width = size->width;
  pass->height = size->height;
  // Until end() clears this flag, the encoder refuses another pass and the layout changes in raw.
  state_->in_pass = true;
  pass->valid = true;
  return RenderPass(pass);
}

RenderPass CommandEncoder::begin_render_pass(const std::string& label, const TextureView& view,
                                             std::optional<Color> clear) {
  return begin_render_pass(RenderPassDescriptor{label, {{view, clear}}, std::nullopt});
}

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  if (!state_->valid || state_->ended) return;
  EncoderState& encoder = *state_->encoder;
  constexpr const char* kName = "RenderPass::set_pipeline";
  if (pipeline.state()->pipeline == VK_NULL_HANDLE) {
    // Forgetting the earlier pipeline matters: a later draw is then refused with "no pipeline is
    // set" instead of drawing with the one the caller meant to replace.
    state_->pipeline.reset();
    return refuse(*state_, kName, "the pipeline is invalid");
  }
  // Formats must match in number and order, and the depth format must be the same or absent on
  // both sides. Vulkan requires this match between a pipeline and the render pass it is used in.
  if (pipeline.state()->targets != state_->targets || pipeline.state()->depth != state_->depth) {
    state_->pipeline.reset();
    return refuse(*state_, kName, "the pipeline's targets differ from the pass's attachments");
  }
  vkCmdBindPipeline(encoder.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.state()->pipeline);
  state_->pipeline = pipeline.state();
  encoder.used.push_back(pipeline.state());
}

// A pipeline has to be set first, because its layout gives the group its place. Whether the group
// fits that layout is decided at the draw, which also covers a pipeline changed afterwards.
void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group,
                                std::span<const std::uint32_t> dynamic_offsets) {
  if (!state_->valid || state_->ended) return;
  EncoderState& encoder = *state_->encoder;
  constexpr const char* kName = "RenderPass::set_bind_group";
  if (!state_->pipeline || group.state()->set == VK_NULL_HANDLE ||
      index >= state_->pipeline->layout->groups.size())
    return refuse(*state_, kName, "the bind group is invalid or has no place in the pipeline");
  const auto& entries = group.state()->layout->entries;
  const auto dynamic_count = static_cast<std::size_t>(
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return dynamic(e.kind); }));
  // One offset for each dynamic buffer, no more and no fewer, since Vulkan takes exactly as many
  // as the set has dynamic descriptors.
  if (dynamic_offsets.size() != dynamic_count)
    return refuse(*state_, kName, "the dynamic offsets do not match the group's dynamic buffers");
  // With an alignment of 256 an offset of 512 passes and 300 is refused.
  for (std::uint32_t offset : dynamic_offsets)
    if (offset % encoder.device->uniform_alignment != 0)
      return refuse(*state_, kName, "a dynamic offset is not aligned to the device's limit");
  vkCmdBindDescriptorSets(encoder.commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                          state_->pipeline->layout->layout, index, 1, &group.state()->set,
                          static_cast<std::uint32_t>(dynamic_offsets.size()),
                          dynamic_offsets.data());
  // The list grows to the highest index used, and the gaps hold null, which draw_fault() reports
  // as groups not set.
  if (state_->groups.size() <= index) state_->groups.resize(index + 1);
  state_->groups[index] = group.state()->layout;
  encoder.used.push_back(group.state());
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset) {
  if (!state_->valid || state_->ended) return;
  const auto& bound = *buffer.state();
  constexpr const char* kName = "RenderPass::set_vertex_buffer";
  if (bound.buffer == VK_NULL_HANDLE || (bound.descriptor.usage & usage::kVertex) == 0)
    return refuse(*state_, kName, "the buffer is invalid or lacks the vertex usage");
  // An offset equal to the size is accepted and leaves 0 bytes, so a draw that reads from the slot
  // is refused later.
  if (offset % 4 != 0 || offset > bound.descriptor.size || slot >= 8)
    return refuse(*state_, kName, "the offset or slot reaches past the buffer or the slots");
  vkCmdBindVertexBuffers(state_->encoder->commands, slot, 1, &bound.buffer, &offset);
  if (state_->vertex_bytes.size() <= slot) state_->vertex_bytes.resize(slot + 1);
  // Stores the bytes left after the offset, not the buffer's size: 1024 bytes bound at 256 leave
  // 768. draw_fault() measures draws against this number.
  state_->vertex_bytes[slot] = bound.descriptor.size - offset;
  state_->encoder->used.push_back(buffer.state());
}

void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset) {
  if (!state_->valid || state_->ended) return;
  const auto& bound = *buffer.state();
  constexpr const char* kName = "RenderPass::set_index_buffer";
  if (bound.buffer == VK_NULL_HANDLE || (bound.descriptor.usage & usage::kIndex) == 0)
    return refuse(*state_, kName, "the buffer is invalid or lacks the index usage");
  // Vulkan wants the offset to be a multiple of the index size, so 6 is fine for Uint16 but not
  // for Uint32.
  if (offset % index_bytes(format) != 0 || offset > bound.descriptor.size)
    return refuse(*state_, kName, "the offset reaches past the buffer");
  vkCmdBindIndexBuffer(state_->encoder->commands, bound.buffer, offset,
                       format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
  // The remaining bytes and the format are kept together, because draw_indexed() needs both to
  // turn index counts into bytes.
  state_->index = std::pair{bound.descriptor.size - offset, format};
  state_->encoder->used.push_back(buffer.state());
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                  std::uint32_t height) {
  if (!state_->valid || state_->ended) return;
  // The sums are made in 64 bits. In 32 bits an x of 4294967295 with width 2 would wrap to 1 and
  // pass.
  if (std::uint64_t{x} + width > state_->width || std::uint64_t{y} + height > state_->height)
    return refuse(*state_, "RenderPass::set_scissor_rect", "the rectangle reaches past the target");
  const VkRect2D scissor{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)},
                         {width, height}};
  vkCmdSetScissor(state_->encoder->commands, 0, 1, &scissor);
}

void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth,
                              float max_depth) {
  if (!state_->valid || state_->ended) return;
  // Written as the negation of what is allowed so that a NaN is refused: every comparison with it
  // is false. The reversed form would let it through.
  if (!(x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= state_->width &&
        y + height <= state_->height && min_depth >= 0 && min_depth <= max_depth && max_depth <= 1))
    return refuse(*state_, "RenderPass::set_viewport",
                  "the viewport is empty or reaches past the target or the depth range");
  const VkViewport viewport{x, y, width, height, min_depth, max_depth};
  vkCmdSetViewport(state_->encoder->commands, 0, 1, &viewport);
}

// Both ranges are known here, so the per-vertex and per-instance buffers are both measured before
// anything is recorded. A faulty draw is reported and left out, and the pass goes on.
void RenderPass::draw(std::uint32_t vertices, std::uint32_t instances, std::uint32_t first_vertex,
                      std::uint32_t first_instance) {
  if (!state_->valid || state_->ended) return;
  if (auto fault =
          draw_fault(*state_, Range{first_vertex, vertices}, Range{first_instance, instances}))
    return refuse(*state_, "RenderPass::draw", *fault);
  vkCmdDraw(state_->encoder->commands, vertices, instances, first_vertex, first_instance);
}

void RenderPass::draw_indexed(std::uint32_t indices, std::uint32_t instances,
                              std::uint32_t first_index, std::int32_t base_vertex,
                              std::uint32_t first_instance) {
  if (!state_->valid || state_->ended) return;
  constexpr const char* kName = "RenderPass::draw_indexed";
  // No vertex range is passed, because which vertices are read depends on the indices and
  // base_vertex. Groups, vertex buffers and the instance range are still checked.
  if (auto fault = draw_fault(*state_, std::nullopt, Range{first_instance, instances}))
    return refuse(*state_, kName, *fault);
  if (!state_->index) return refuse(*state_, kName, "no index buffer is set");
  // Counted from the bound offset: first index 6 with 36 indices of Uint16 needs 42 * 2 = 84
  // bytes. The sum is widened first so that large values do not wrap.
  if ((std::uint64_t{first_index} + indices) * index_bytes(state_->index->second) >
      state_->index->first)
    return refuse(*state_, kName, "the draw reads past the index buffer");
  vkCmdDrawIndexed(state_->encoder->commands, indices, instances, first_index, base_vertex,
                   first_instance);
}

// Must be called before the encoder can begin another pass. A second call does nothing, and so do
// commands on the pass after it.
void RenderPass::end() {
  if (!state_->valid || state_->ended) return;
  state_->ended = true;
  vkCmdEndRenderPass(state_->encoder->commands);
  // Recorded after the render pass has ended, so that it covers the finished attachment writes;
  // later commands rely on it because the render pass declares no dependencies.
  full_barrier(state_->encoder->commands);
  state_->encoder->in_pass = false;
}

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset,
                         std::span<const std::uint8_t> data) {
  DeviceState& device = *state_;
  const auto& target = *buffer.state();
  // Offset and length must be multiples of 4, so writing 6 bytes is refused. An empty write is
  // checked too, and one at a bad offset still reports.
  if (target.buffer == VK_NULL_HANDLE || offset % 4 != 0 || data.size() % 4 != 0 ||
      offset + data.size() > target.descriptor.size)
    return device.report(ErrorFilter::Validation,
                         "Queue::write_buffer: the write does not fit the buffer");
  // Vulkan does not allow a copy region of size 0, so an empty write ends here.
  if (data.empty()) return;
  const auto written = staged(state_, data, buffer.state(),
                              [&](VkCommandBuffer commands, VkBuffer from, VkDeviceSize at) {
                                // Source and target offsets differ: at is where the data lies in
                                // the staging buffer, offset is where the caller wants it.
                                const VkBufferCopy region{at, offset, data.size()};
                                vkCmdCopyBuffer(commands, from, target.buffer, 1, &region);
                              });
  if (!written) device.report(ErrorFilter::Validation, written.error());
}

}  // namespace qel_gfx
