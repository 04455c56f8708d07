// Drawing: texture views, samplers, SPIR-V shader modules, bind groups, pipelines and render
// passes. Attachments stay in the general layout like every texture, and a pass is fenced by
// full barriers, so passes need no dependencies of their own. An object that cannot be made
// is reported to the error scopes and handed out empty; commands naming it are skipped.

#include "state.h"

namespace qel_gfx {

namespace {

VkFilter filter(FilterMode mode) {
  return mode == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

VkBlendFactor factor(BlendFactor value) {
  switch (value) {
    case BlendFactor::One:
      return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Zero:
      return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::OneMinusSrcAlpha:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  }
  return VK_BLEND_FACTOR_ONE;
}

VkShaderStageFlags stages(std::uint32_t visibility) {
  VkShaderStageFlags flags = 0;
  if (visibility & stage::kVertex) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if (visibility & stage::kFragment) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  return flags;
}

VkDescriptorType descriptor_type(BindingKind kind) {
  switch (kind) {
    case BindingKind::DynamicUniformBuffer:
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    case BindingKind::FloatTexture:
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case BindingKind::FilteringSampler:
      return VK_DESCRIPTOR_TYPE_SAMPLER;
  }
  return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
}

}  // namespace

VkRenderPass DeviceState::render_pass(VkFormat format, bool clear) {
  for (const auto& [key, pass] : render_passes)
    if (key.first == format && key.second == clear) return pass;
  VkAttachmentDescription attachment{};
  attachment.format = format;
  attachment.samples = VK_SAMPLE_COUNT_1_BIT;
  attachment.loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  attachment.initialLayout = VK_IMAGE_LAYOUT_GENERAL;
  attachment.finalLayout = VK_IMAGE_LAYOUT_GENERAL;
  const VkAttachmentReference colour{0, VK_IMAGE_LAYOUT_GENERAL};
  VkSubpassDescription subpass{};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = 1;
  subpass.pColorAttachments = &colour;
  VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  info.attachmentCount = 1;
  info.pAttachments = &attachment;
  info.subpassCount = 1;
  info.pSubpasses = &subpass;
  VkRenderPass pass = VK_NULL_HANDLE;
  if (const VkResult result = vkCreateRenderPass(device, &info, nullptr, &pass);
      result != VK_SUCCESS) {
    report(ErrorFilter::OutOfMemory, vulkan_text("vkCreateRenderPass", result));
    return VK_NULL_HANDLE;
  }
  render_passes.push_back({{format, clear}, pass});
  return pass;
}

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
  if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(layout->device->device, pool, nullptr);
}
PipelineLayoutState::~PipelineLayoutState() {
  if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device->device, layout, nullptr);
}
RenderPipelineState::~RenderPipelineState() {
  if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(layout->device->device, pipeline, nullptr);
}

TextureView Texture::create_view() const {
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
  if ((state_->descriptor.usage & kViewable) == 0) return TextureView(view);
  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = state_->image;
  info.viewType = VK_IMAGE_VIEW_TYPE_2D;
  info.format = vulkan_format(state_->descriptor.format);
  info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  if (const VkResult result = vkCreateImageView(state_->device->device, &info, nullptr, &view->view);
      result != VK_SUCCESS) {
    view->view = VK_NULL_HANDLE;
    state_->device->report(ErrorFilter::Validation, vulkan_text("vkCreateImageView", result));
  }
  return TextureView(view);
}

Texture TextureView::texture() const { return Texture(state_->texture); }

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
  layout->entries.assign(entries.begin(), entries.end());
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const BindGroupLayoutEntry& entry : entries)
    bindings.push_back({entry.binding, descriptor_type(entry.kind), 1, stages(entry.visibility),
                        nullptr});
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  if (const VkResult result =
          vkCreateDescriptorSetLayout(state_->device, &info, nullptr, &layout->layout);
      result != VK_SUCCESS) {
    layout->layout = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation,
                   "bind group layout \"" + label + "\": " +
                       vulkan_text("vkCreateDescriptorSetLayout", result));
  }
  return BindGroupLayout(layout);
}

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
    if (slot == nullptr) return fail("binding " + std::to_string(entry.binding) + " is not in the layout");
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstBinding = entry.binding;
    write.descriptorCount = 1;
    write.descriptorType = descriptor_type(slot->kind);
    switch (slot->kind) {
      case BindingKind::DynamicUniformBuffer: {
        const auto buffer = entry.buffer ? entry.buffer->state() : nullptr;
        if (!buffer || buffer->buffer == VK_NULL_HANDLE ||
            (buffer->descriptor.usage & usage::kUniform) == 0)
          return fail("binding " + std::to_string(entry.binding) + " needs a uniform buffer");
        if (entry.size < slot->min_binding_size || entry.offset + entry.size > buffer->descriptor.size)
          return fail("binding " + std::to_string(entry.binding) + " has a range that does not fit");
        buffers[i] = {buffer->buffer, entry.offset, entry.size};
        write.pBufferInfo = &buffers[i];
        group->resources.push_back(buffer);
        break;
      }
      case BindingKind::FloatTexture: {
        if (!entry.view || entry.view->state()->view == VK_NULL_HANDLE ||
            (entry.view->state()->texture->descriptor.usage & usage::kTextureBinding) == 0)
          return fail("binding " + std::to_string(entry.binding) + " needs a sampled texture view");
        images[i] = {VK_NULL_HANDLE, entry.view->state()->view, VK_IMAGE_LAYOUT_GENERAL};
        write.pImageInfo = &images[i];
        group->resources.push_back(entry.view->state());
        break;
      }
      case BindingKind::FilteringSampler: {
        if (!entry.sampler || entry.sampler->state()->sampler == VK_NULL_HANDLE)
          return fail("binding " + std::to_string(entry.binding) + " needs a sampler");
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
  for (VkWriteDescriptorSet& write : writes) write.dstSet = group->set;
  vkUpdateDescriptorSets(state_->device, static_cast<std::uint32_t>(writes.size()), writes.data(),
                         0, nullptr);
  return BindGroup(group);
}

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
    layout->groups.push_back(group.state());
    sets.push_back(group.state()->layout);
  }
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
  info.pSetLayouts = sets.data();
  if (const VkResult result = vkCreatePipelineLayout(state_->device, &info, nullptr, &layout->layout);
      result != VK_SUCCESS) {
    layout->layout = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, vulkan_text("vkCreatePipelineLayout", result));
  }
  return PipelineLayout(layout);
}

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) {
  auto pipeline = std::make_shared<RenderPipelineState>();
  pipeline->layout = descriptor.layout.state();
  pipeline->format = vulkan_format(descriptor.format);
  if (descriptor.layout.state()->layout == VK_NULL_HANDLE ||
      descriptor.vertex.state()->module == VK_NULL_HANDLE ||
      descriptor.fragment.state()->module == VK_NULL_HANDLE) {
    state_->report(ErrorFilter::Validation,
                   "render pipeline \"" + descriptor.label + "\" names an invalid object");
    return RenderPipeline(pipeline);
  }
  const VkRenderPass pass = state_->render_pass(pipeline->format, true);
  if (pass == VK_NULL_HANDLE) return RenderPipeline(pipeline);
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
  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = VK_CULL_MODE_NONE;
  raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.lineWidth = 1;
  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineColorBlendAttachmentState blend{};
  blend.blendEnable = VK_TRUE;
  blend.srcColorBlendFactor = factor(descriptor.color.src);
  blend.dstColorBlendFactor = factor(descriptor.color.dst);
  blend.colorBlendOp = VK_BLEND_OP_ADD;
  blend.srcAlphaBlendFactor = factor(descriptor.alpha.src);
  blend.dstAlphaBlendFactor = factor(descriptor.alpha.dst);
  blend.alphaBlendOp = VK_BLEND_OP_ADD;
  blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                         VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  VkPipelineColorBlendStateCreateInfo blending{
      VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blending.attachmentCount = 1;
  blending.pAttachments = &blend;
  const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamic_states;
  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.stageCount = 2;
  info.pStages = shader_stages;
  info.pVertexInputState = &vertex_input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pColorBlendState = &blending;
  info.pDynamicState = &dynamic;
  info.layout = descriptor.layout.state()->layout;
  info.renderPass = pass;
  if (const VkResult result = vkCreateGraphicsPipelines(state_->device, VK_NULL_HANDLE, 1, &info,
                                                        nullptr, &pipeline->pipeline);
      result != VK_SUCCESS) {
    pipeline->pipeline = VK_NULL_HANDLE;
    state_->report(ErrorFilter::Validation, "render pipeline \"" + descriptor.label + "\": " +
                                                vulkan_text("vkCreateGraphicsPipelines", result));
  }
  return RenderPipeline(pipeline);
}

RenderPass CommandEncoder::begin_render_pass(const std::string& label, const TextureView& view,
                                             std::optional<Color> clear) {
  auto pass = std::make_shared<RenderPassState>();
  pass->encoder = state_;
  DeviceState& device = *state_->device;
  const auto& target = view.state();
  const TextureDescriptor& texture = target->texture->descriptor;
  if ((texture.usage & usage::kRenderAttachment) == 0) {
    device.report(ErrorFilter::Validation,
                  "render pass \"" + label + "\" draws into a texture that is no render target");
    return RenderPass(pass);
  }
  if (state_->commands == VK_NULL_HANDLE || state_->finished || state_->in_pass ||
      target->view == VK_NULL_HANDLE) {
    device.report(ErrorFilter::Validation, "render pass \"" + label + "\" cannot begin");
    return RenderPass(pass);
  }
  const VkRenderPass render_pass = device.render_pass(vulkan_format(texture.format), clear.has_value());
  if (render_pass == VK_NULL_HANDLE) return RenderPass(pass);
  VkFramebufferCreateInfo framebuffer{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  framebuffer.renderPass = render_pass;
  framebuffer.attachmentCount = 1;
  framebuffer.pAttachments = &target->view;
  framebuffer.width = texture.size.width;
  framebuffer.height = texture.size.height;
  framebuffer.layers = 1;
  if (const VkResult result =
          vkCreateFramebuffer(device.device, &framebuffer, nullptr, &pass->framebuffer);
      result != VK_SUCCESS) {
    device.report(ErrorFilter::OutOfMemory, vulkan_text("vkCreateFramebuffer", result));
    return RenderPass(pass);
  }
  state_->framebuffers.push_back(pass->framebuffer);
  state_->used.push_back(target);
  VkClearValue value{};
  if (clear)
    value.color = {{static_cast<float>(clear->r), static_cast<float>(clear->g),
                    static_cast<float>(clear->b), static_cast<float>(clear->a)}};
  VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  begin.renderPass = render_pass;
  begin.framebuffer = pass->framebuffer;
  begin.renderArea = {{0, 0}, {texture.size.width, texture.size.height}};
  begin.clearValueCount = clear ? 1 : 0;
  begin.pClearValues = &value;
  vkCmdBeginRenderPass(state_->commands, &begin, VK_SUBPASS_CONTENTS_INLINE);
  const VkViewport viewport{0, 0, static_cast<float>(texture.size.width),
                            static_cast<float>(texture.size.height), 0, 1};
  const VkRect2D scissor{{0, 0}, {texture.size.width, texture.size.height}};
  vkCmdSetViewport(state_->commands, 0, 1, &viewport);
  vkCmdSetScissor(state_->commands, 0, 1, &scissor);
  state_->in_pass = true;
  pass->valid = true;
  return RenderPass(pass);
}

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  if (!state_->valid || state_->ended) return;
  EncoderState& encoder = *state_->encoder;
  if (pipeline.state()->pipeline == VK_NULL_HANDLE) {
    state_->layout.reset();
    return encoder.device->report(ErrorFilter::Validation, "a pass sets an invalid pipeline");
  }
  vkCmdBindPipeline(encoder.commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.state()->pipeline);
  state_->layout = pipeline.state()->layout;
  encoder.used.push_back(pipeline.state());
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group,
                                std::span<const std::uint32_t> dynamic_offsets) {
  if (!state_->valid || state_->ended) return;
  EncoderState& encoder = *state_->encoder;
  if (!state_->layout || group.state()->set == VK_NULL_HANDLE ||
      index >= state_->layout->groups.size())
    return encoder.device->report(ErrorFilter::Validation, "a pass sets an invalid bind group");
  for (std::uint32_t offset : dynamic_offsets)
    if (offset % encoder.device->uniform_alignment != 0)
      return encoder.device->report(ErrorFilter::Validation,
                                    "a dynamic offset is not aligned to the device's limit");
  vkCmdBindDescriptorSets(encoder.commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                          state_->layout->layout, index, 1, &group.state()->set,
                          static_cast<std::uint32_t>(dynamic_offsets.size()),
                          dynamic_offsets.data());
  encoder.used.push_back(group.state());
}

void RenderPass::draw(std::uint32_t vertices, std::uint32_t instances) {
  if (!state_->valid || state_->ended || !state_->layout) return;
  vkCmdDraw(state_->encoder->commands, vertices, instances, 0, 0);
}

void RenderPass::end() {
  if (!state_->valid || state_->ended) return;
  state_->ended = true;
  vkCmdEndRenderPass(state_->encoder->commands);
  full_barrier(state_->encoder->commands);
  state_->encoder->in_pass = false;
}

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset,
                         std::span<const std::uint8_t> data) {
  DeviceState& device = *state_;
  const auto& target = *buffer.state();
  if (target.buffer == VK_NULL_HANDLE || offset % 4 != 0 || data.size() % 4 != 0 ||
      offset + data.size() > target.descriptor.size)
    return device.report(ErrorFilter::Validation, "the buffer write does not fit");
  if (data.empty()) return;
  const std::optional<Buffer> staging = staging_buffer(state_, data, "buffer write");
  if (!staging) return;
  const auto written = device.run_now([&](VkCommandBuffer commands) {
    const VkBufferCopy region{0, offset, data.size()};
    vkCmdCopyBuffer(commands, staging->state()->buffer, target.buffer, 1, &region);
  });
  if (!written) device.report(ErrorFilter::Validation, written.error());
}

}  // namespace qel_gfx
